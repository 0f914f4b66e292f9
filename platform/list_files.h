#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace platform {

// The directory the program names its word lists in ("kamat\kuka.dat" and the others).
inline constexpr std::string_view kListDirectory = "kamat";

// Where the word lists are to be read from, as the command line asks.
struct ListSource {
  // The default: `kamat` in the start-up directory when there is one there (in any letter
  // case), otherwise the lists installed with the program.
  static ListSource search() { return {}; }
  // This directory and nothing else, for reading only: a host path (UTF-8), absolute or
  // relative to the start-up directory.
  static ListSource only(std::string directory) { return {std::move(directory)}; }

  std::optional<std::string> directory;  // empty: the search
};

// The files the program sees: those of the start-up directory, except that, for reading,
// `kamat` and everything below it may come from another place. Nothing is ever written
// there: every write, create and listing for writing goes to the start-up directory with its
// own containment, `kamat` included, and only openRead() and list() for reading below `kamat`
// go to the place chosen. Until choose() picks another place, everything is the start-up
// directory's.
//
// With another place chosen, the start-up directory's read listing shows `kamat` as a
// directory (in place of an entry of that spelling there), and a file read from the place is
// named in diagnostics where it is ("/usr/share/quillborrow/kamat/kuka.dat"). When the
// search finds the lists nowhere, reading below `kamat` is refused as a missing path, in
// words that name every place looked in.
class ListFiles final : public FileSystem {
 public:
  // A place the lists may be read from: a file system rooted there, which is only read, and
  // the place as diagnostics name it (code page 437, ending in the host's separator).
  struct Place {
    std::unique_ptr<FileSystem> files;
    std::string shown;
  };
  // Makes the place of a host path (see ListSource::only).
  using OpenPlace = std::function<Place(const std::string& hostPath)>;

  explicit ListFiles(FileSystem& startup) : startup_(startup) {}
  ListFiles(const ListFiles&) = delete;
  ListFiles& operator=(const ListFiles&) = delete;

  // Picks where the lists are read from, as `source` asks; before anything is opened. The
  // search takes `kamat` in the start-up directory when one is there, then `installed`
  // (the host path of the installed lists, empty when the host cannot tell) when it is a
  // directory that can be opened.
  void choose(const ListSource& source, const OpenPlace& open, const std::string& installed);
  // Where the lists are read from, as diagnostics name it: "kamat/" for the start-up
  // directory's, empty when they were found nowhere.
  const std::string& chosen() const { return chosen_; }

  ListResult list(std::string_view directory, Access access) override;
  OpenResult openRead(std::string_view path) override;
  OpenResult openWrite(std::string_view path) override;
  FileStatus create(std::string_view path) override;
  TransferResult read(FileHandle handle, char* buffer, std::size_t size) override;
  TransferResult write(FileHandle handle, const char* bytes, std::size_t size) override;
  FileStatus truncate(FileHandle handle) override;
  void close(FileHandle handle) override;
  bool isCharacterDevice(FileHandle handle) override;
  FileStatus flush(FileHandle handle) override;
  std::string shownPath(std::string_view path, Access access) const override;
  // The start-up directory's: names are looked up and created for writing there alone.
  void lockDirectory(std::string_view directory) override { startup_.lockDirectory(directory); }
  void unlockDirectory() override { startup_.unlockDirectory(); }

 private:
  enum class From { startup, place, nowhere };
  struct Opened {
    FileSystem* owner = nullptr;  // nullptr: a free slot
    FileHandle handle = -1;
  };

  // Whether the start-up directory has a `kamat` directory, in any letter case.
  bool startupHasLists();
  // The rest of a path below `kamat` ("" for `kamat` itself), when reading there is not the
  // start-up directory's.
  std::optional<std::string_view> belowLists(std::string_view path) const;
  OpenResult keep(FileSystem& owner, OpenResult opened);
  const Opened* find(FileHandle handle) const;

  FileSystem& startup_;
  From from_ = From::startup;
  Place place_;
  std::string chosen_ = std::string(kListDirectory) + "/";
  std::string nowhere_;         // the words of a refusal when the lists are nowhere
  std::vector<Opened> opened_;  // by the handle given out
};

}  // namespace platform
