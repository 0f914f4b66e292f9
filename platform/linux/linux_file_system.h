#pragma once

#include <memory>
#include <vector>

#include "platform/file_system.h"
#include "platform/linux/write_behind.h"

namespace platform {

// The host's failure reason for an errno value: the one table from POSIX codes to FileFailure.
FileFailure failureFromErrno(int error);

// The real files, rooted at the directory the program was started in. Paths never climb out
// of it (the file service hands down no "." or ".." components); entries are reached with
// openat() from the root's descriptor, so a later change of the working directory does not
// move the root.
//
// Writes to a regular file are gathered behind the handle (WriteBehind) and reach the file in
// large batches, when the batch is full, at flush() and at close; every write reports what a
// direct write would. `writes` chooses direct writes instead (for tests that compare the two).
class LinuxFileSystem : public FileSystem {
 public:
  // Roots the file system at `root` (the working directory by default).
  explicit LinuxFileSystem(const char* root = ".", FileWrites writes = FileWrites::writeBehind);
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
  FileFailure flush(FileHandle handle) override;
  // Flushes every handle; a failure stays held and is reported by the handle's next write or
  // flush.
  void flushAll();

 private:
  struct Gathered {
    FileHandle handle = -1;
    std::unique_ptr<WriteBehind> writes;  // null: the handle is written directly
  };
  // The handle's write-behind, started at its first write; nullptr when it is written directly.
  WriteBehind* writeBehind(FileHandle handle);
  // Writes out what the handle holds and forgets it.
  void retire(FileHandle handle);

  OpenResult open(std::string_view path, int flags);
  // The failure for an open of `path` that failed with `error`: a missing entry whose
  // directory is missing too is a missing path.
  FileFailure openFailure(std::string_view path, int error) const;

  int root_ = -1;
  FileFailure rootFailure_ = FileFailure::none;
  FileWrites writes_;
  std::vector<Gathered> gathered_;
};

}  // namespace platform
