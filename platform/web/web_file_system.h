#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/web/node_file_writes.h"
#include "platform/web/node_files.h"
#include "platform/web/page_file_writes.h"
#include "platform/web/page_files.h"

namespace platform {

// The files of the web host, through the C library's calls on emscripten's file system: in
// the page its memory, where the page puts the word lists, under Node the real files
// (NODERAWFS). Rooted at the directory the program was started in.
//
// Names are code page 437 inside the program and UTF-8 on the host, translated on the way in;
// a listing gives the code page 437 form of each host name, leaving out a name without one.
//
// Whatever is opened for writing or created, and every listing for writing, is resolved below
// the root one component at a time: a symbolic link is followed only as long as it stays
// inside (one spelt as an absolute path that names a place below the root included), a ".."
// never climbs above the root, and a link to nothing is not followed; any of these is refused
// as accessDenied. Reading follows links anywhere.
//
// Writes stay on the root's own file system: a name on another mount below the root is refused
// as accessDenied, and so is a file with other names (hard links, which may lie outside) or a
// block device.
//
// Under Node (`node`) the real files are opened by Node as NodeFiles has it: for writing by the
// walk below the root from one directory's descriptor to the next, so that a directory or file
// swapped for a link, a hard link or a mount between one step and the next is never written
// through; the checks above are made on the descriptor opened, before anything is cut. The
// page's files in memory, which nothing else changes during a run, are looked up by path.
//
// A file opened for writing is held for that one writer until it is closed: a second writer of
// the program's is refused as locked, and so are the files the standard streams are redirected
// to and every file opened for reading (a word list, whatever its name). Emscripten has no
// locks between processes, so under Node another process is not kept out.
//
// With `pageFiles`, the bytes written to a regular file go to a file of the page's
// (PageFiles), in large batches (PageFileWrites), which the page offers for download when it is
// closed; the file in memory stays empty
// and can no longer be opened for reading.
class WebFileSystem : public FileSystem {
 public:
  explicit WebFileSystem(const char* root = ".", PageFiles* pageFiles = nullptr,
                         std::unique_ptr<NodeFiles> node = nullptr);
  ~WebFileSystem() override;
  WebFileSystem(const WebFileSystem&) = delete;
  WebFileSystem& operator=(const WebFileSystem&) = delete;

  // From now on the writes to a regular file (not one of the page's) are gathered into large
  // batches while `room` says they have room (NodeFileWrites), as under Node.
  void gatherWrites(const FileRoom& room) { room_ = room; }
  // Hands the host what is held back of every file (before standard output's text goes out).
  void flushAll();

  // The file standard input (0), output (1) or error (2) is redirected to (its device and
  // inode), which is never written as a file. Under Node they are known from the start.
  void standardFileIs(int stream, dev_t device, ino_t inode);

  // The files `other` opens for reading count as read here too, and the other way round (the
  // word lists may be read from a place of their own): one record for both from now on.
  void shareReadsWith(WebFileSystem& other) { other.read_ = read_; }

  ListResult list(std::string_view directory, Access access) override;
  OpenResult openRead(std::string_view path) override;
  OpenResult openWrite(std::string_view path) override;
  FileStatus create(std::string_view path) override;
  TransferResult read(FileHandle handle, char* buffer, std::size_t size) override;
  TransferResult write(FileHandle handle, const char* bytes, std::size_t size) override;
  FileStatus truncate(FileHandle handle) override;
  void close(FileHandle handle) override;
  bool isCharacterDevice(FileHandle handle) override;
  // Hands the page what is held back of a file of the page's.
  FileStatus flush(FileHandle handle) override;

 private:
  struct Open {
    int fd = -1;
    bool writable = false;
    std::pair<dev_t, ino_t> identity{};
    int pageFile = -1;                         // the page's file the writes go to, or -1
    std::unique_ptr<PageFileWrites> writes;    // to the page's file
    std::string name;                          // the last component, as the download is named
    std::string path;                          // the host path it was opened by
    std::unique_ptr<NodeFileWrites> gathered;  // started at the first write (gatherWrites)
    bool gatherTried = false;
  };
  // A host path for writing, resolved below the root, or the refusal.
  struct Resolved {
    std::string path;
    FileStatus status;
  };
  Resolved resolve(std::string_view path) const;
  // The refusal of a walk below the root that failed with `error`.
  FileStatus walkRefusal(int error) const;
  // The host path a walk takes for a program path ("." for the root).
  static std::string walkPath(std::string_view path);
  // The host path of a program path for reading, links and all.
  std::string readPath(std::string_view path) const;
  Open* find(FileHandle handle);
  FileHandle keep(Open file);
  // The file's gathered writes, started at its first write; nullptr when it is written at once.
  NodeFileWrites* gathered(Open& file);
  // Hands the host what the file holds back and forgets it.
  FileStatus retire(Open& file);

  std::string root_;  // the root's real path
  dev_t rootDevice_ = 0;
  FileStatus rootFailure_;
  PageFiles* pageFiles_;
  std::optional<FileRoom> room_;
  std::vector<Open> handles_;  // by FileHandle; fd -1 for a free one
  std::set<std::pair<dev_t, ino_t>> handedOver_;
  std::unique_ptr<NodeFiles> node_;
  std::optional<std::pair<dev_t, ino_t>> standardFiles_[3];
  // Every disk file opened for reading, by this file system and those it shares the record with.
  std::shared_ptr<std::set<std::pair<dev_t, ino_t>>> read_ =
      std::make_shared<std::set<std::pair<dev_t, ino_t>>>();
};

}  // namespace platform
