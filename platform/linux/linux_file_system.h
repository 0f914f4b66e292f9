#pragma once

#include "platform/file_system.h"

namespace platform {

// The host's failure reason for an errno value: the one table from POSIX codes to FileFailure.
FileFailure failureFromErrno(int error);

// The real files, rooted at the directory the program was started in. Paths never climb out
// of it (the file service hands down no "." or ".." components); entries are reached with
// openat() from the root's descriptor, so a later change of the working directory does not
// move the root.
class LinuxFileSystem : public FileSystem {
 public:
  // Roots the file system at `root` (the working directory by default).
  explicit LinuxFileSystem(const char* root = ".");
  ~LinuxFileSystem() override;
  LinuxFileSystem(const LinuxFileSystem&) = delete;
  LinuxFileSystem& operator=(const LinuxFileSystem&) = delete;

  ListResult list(std::string_view directory) override;
  OpenResult openRead(std::string_view path) override;
  OpenResult openWrite(std::string_view path) override;
  FileFailure create(std::string_view path) override;
  TransferResult read(FileHandle handle, char* buffer, std::size_t size) override;
  TransferResult write(FileHandle handle, const char* bytes, std::size_t size) override;
  FileFailure truncate(FileHandle handle) override;
  void close(FileHandle handle) override;
  bool isCharacterDevice(FileHandle handle) override;

 private:
  OpenResult open(std::string_view path, int flags);
  // The failure for an open of `path` that failed with `error`: a missing entry whose
  // directory is missing too is a missing path.
  FileFailure openFailure(std::string_view path, int error) const;

  int root_ = -1;
  FileFailure rootFailure_ = FileFailure::none;
};

}  // namespace platform
