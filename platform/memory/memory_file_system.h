#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace platform {

// Files and directories in memory for tests. Paths are as in FileSystem ('/'-joined names
// below the root, compared exactly). Records what was written and how the file service used
// the host (reads, writes and their sizes, truncations, open handles), and fails on demand.
class MemoryFileSystem : public FileSystem {
 public:
  enum class Operation { list, openRead, openWrite, create, read, write, truncate, flush };

  MemoryFileSystem();

  // Adds a file (and the directories above it), replacing what was there.
  void addFile(std::string_view path, std::string contents);
  void addDirectory(std::string_view path);
  // A character device: reads deliver `input` byte by byte, writes are recorded.
  void addDevice(std::string_view path, std::string input = {});
  void remove(std::string_view path);

  bool exists(std::string_view path) const { return nodes_.count(std::string(path)) != 0; }
  bool isFile(std::string_view path) const;
  // A file's contents, or what was written to a device; empty when there is no such entry.
  std::string contents(std::string_view path) const;

  // Every `operation` on `path` fails with `failure` (in the host's words `reason`) from now on
  // (an empty path matches every path). For read and write the failure comes after
  // `afterBytes` bytes have moved.
  void fail(Operation operation, std::string_view path, FileFailure failure,
            std::size_t afterBytes = 0, std::string_view reason = {});
  void clearFailures() { failures_.clear(); }
  // Writes store at most this many more bytes in all; beyond it a write comes up short.
  void setSpaceLeft(std::size_t bytes) { spaceLeft_ = bytes; }
  // At most this many handles can be open at once.
  void setHandleLimit(int handles) { handleLimit_ = handles; }

  int reads() const { return reads_; }
  int writes() const { return static_cast<int>(writeSizes_.size()); }
  const std::vector<std::size_t>& writeSizes() const { return writeSizes_; }
  int truncates() const { return truncates_; }
  int creates() const { return creates_; }
  int openHandles() const { return static_cast<int>(handles_.size()); }
  // For each flush(), how many writes had been made before it.
  const std::vector<int>& flushes() const { return flushes_; }
  // Whether a directory is locked now, and what was done while one was: "list DIR",
  // "openWrite PATH", "create PATH" (the directory locked as "lock DIR").
  bool directoryLocked() const { return locked_; }
  const std::vector<std::string>& underLock() const { return underLock_; }

  ListResult list(std::string_view directory, Access access) override;
  OpenResult openRead(std::string_view path) override;
  OpenResult openWrite(std::string_view path) override;
  FileStatus create(std::string_view path) override;
  TransferResult read(FileHandle handle, char* buffer, std::size_t size) override;
  TransferResult write(FileHandle handle, const char* bytes, std::size_t size) override;
  FileStatus truncate(FileHandle handle) override;
  void close(FileHandle handle) override;
  bool isCharacterDevice(FileHandle handle) override;
  // Holds nothing back: records the call, and fails on demand.
  FileStatus flush(FileHandle handle) override;
  // Records the lock and what is done under it.
  void lockDirectory(std::string_view directory) override;
  void unlockDirectory() override { locked_ = false; }

 private:
  enum class Kind { file, directory, device };
  struct Node {
    Kind kind = Kind::file;
    std::string data;         // a file's bytes, or what was written to a device
    std::string deviceInput;  // what a device delivers
    std::size_t deviceInputPos = 0;
  };
  struct OpenFile {
    std::string path;
    bool writable = false;
    std::size_t position = 0;
    std::size_t moved = 0;  // bytes read or written through this handle
  };
  struct Failure {
    Operation operation;
    std::string path;
    FileFailure failure;
    std::size_t afterBytes;
    std::string_view reason;
  };

  const Failure* failureFor(Operation operation, std::string_view path) const;
  // Whether every directory above `path` exists; pathNotFound otherwise.
  FileFailure checkParent(std::string_view path) const;
  OpenResult open(std::string_view path, bool writable);

  std::map<std::string, Node> nodes_;
  std::map<FileHandle, OpenFile> handles_;
  std::vector<Failure> failures_;
  FileHandle nextHandle_ = 3;
  std::size_t spaceLeft_ = static_cast<std::size_t>(-1);
  int handleLimit_ = 1000;
  int reads_ = 0;
  int truncates_ = 0;
  int creates_ = 0;
  std::vector<std::size_t> writeSizes_;
  std::vector<int> flushes_;
  bool locked_ = false;
  std::vector<std::string> underLock_;
  void noteUnderLock(std::string_view operation, std::string_view path);
};

}  // namespace platform
