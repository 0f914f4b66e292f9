#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/windows/win32.h"

namespace platform {

// The host's failure reason for a Win32 error code: the one table from Windows codes to
// FileFailure.
FileFailure failureFromWin32(DWORD error);

// The real files of a Windows host, rooted at the directory the program was started in, with
// UTF-16 names (code page 437 inside the program). Names are used as given: a name the shell
// would take for a device ("CON", "NUL") or trim ("x. ") is an ordinary file here.
//
// Writing is contained: a file opened or created for writing whose final path (links and
// junctions followed) does not lie beneath the root is refused as accessDenied, and a file
// the refused create made is removed again; reading may follow links anywhere. A file open
// for writing is shared for reading only, so a second writer, here or in another program,
// is refused (ERROR_SHARING_VIOLATION, locked).
class WindowsFileSystem : public FileSystem {
 public:
  // Roots the file system at `root` (the current directory when empty).
  explicit WindowsFileSystem(const std::wstring& root = {});
  ~WindowsFileSystem() override;
  WindowsFileSystem(const WindowsFileSystem&) = delete;
  WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;

  ListResult list(std::string_view directory) override;
  OpenResult openRead(std::string_view path) override;
  OpenResult openWrite(std::string_view path) override;
  FileFailure create(std::string_view path) override;
  TransferResult read(FileHandle handle, char* buffer, std::size_t size) override;
  TransferResult write(FileHandle handle, const char* bytes, std::size_t size) override;
  FileFailure truncate(FileHandle handle) override;
  void close(FileHandle handle) override;
  bool isCharacterDevice(FileHandle handle) override;

  // The root's final path (\\?\C:\...), empty when it could not be opened.
  const std::wstring& root() const { return root_; }

 private:
  // The host path of a program path, below the root.
  std::wstring hostPath(std::string_view path) const;
  // Whether an open file's final path lies beneath the root.
  bool beneathRoot(HANDLE file) const;
  FileHandle keep(HANDLE file);
  HANDLE find(FileHandle handle) const;

  std::wstring root_;
  FileFailure rootFailure_ = FileFailure::none;
  std::vector<HANDLE> handles_;  // by FileHandle; nullptr for a free slot
};

}  // namespace platform
