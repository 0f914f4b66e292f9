#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/windows/win32.h"
#include "platform/windows/win32_errors.h"

namespace platform {

// The real files of a Windows host, rooted at the directory the program was started in, with
// UTF-16 names (code page 437 inside the program). Names are used as given: a name the shell
// would take for a device ("CON", "NUL") or trim ("x. ") is an ordinary file here.
//
// Writing is contained: a file opened or created for writing, or a directory listed for
// writing, whose final path (links and junctions followed) does not lie beneath the root is
// refused as accessDenied, and a file the refused create made is removed again; reading may
// follow links anywhere. A file with other names (hard links) is not opened for writing
// (accessDenied). A file open for writing is shared for reading only, so a second writer, here
// or in another program, is refused (ERROR_SHARING_VIOLATION, locked), the file standard
// output goes to among them, and so is every file this file system has opened for reading.
// Refusals
// carry Windows' words for them (statusFromWin32), or the host's own for its own refusals.
class WindowsFileSystem : public FileSystem {
 public:
  // Roots the file system at `root` (the current directory when empty).
  explicit WindowsFileSystem(const std::wstring& root = {});
  ~WindowsFileSystem() override;
  WindowsFileSystem(const WindowsFileSystem&) = delete;
  WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;

  ListResult list(std::string_view directory, Access access) override;
  OpenResult openRead(std::string_view path) override;
  OpenResult openWrite(std::string_view path) override;
  FileStatus create(std::string_view path) override;
  TransferResult read(FileHandle handle, char* buffer, std::size_t size) override;
  TransferResult write(FileHandle handle, const char* bytes, std::size_t size) override;
  FileStatus truncate(FileHandle handle) override;
  void close(FileHandle handle) override;
  bool isCharacterDevice(FileHandle handle) override;

  // The root's final path (\\?\C:\...), empty when it could not be opened.
  const std::wstring& root() const { return root_; }

  // The files `other` opens for reading count as read here too, and the other way round (the
  // word lists may be read from a place of their own): one record for both from now on.
  void shareReadsWith(WindowsFileSystem& other) { other.read_ = read_; }

  // A file's identity on the host: its volume and its index there.
  struct Identity {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
    bool operator==(const Identity&) const = default;
  };

 private:
  // The host path of a program path, below the root.
  std::wstring hostPath(std::string_view path) const;
  // Whether an open file's (or directory's) final path lies beneath the root; the root itself
  // counts for a directory.
  bool beneathRoot(HANDLE file, bool rootToo = false) const;
  FileHandle keep(HANDLE file);
  HANDLE find(FileHandle handle) const;

  std::wstring root_;
  FileStatus rootFailure_;
  std::vector<HANDLE> handles_;  // by FileHandle; nullptr for a free slot
  // Every disk file opened for reading, by this file system and those it shares the record
  // with.
  std::shared_ptr<std::vector<Identity>> read_ = std::make_shared<std::vector<Identity>>();
};

}  // namespace platform
