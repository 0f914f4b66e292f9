#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Why the host refused a file operation. The host's own codes are mapped onto these once, in
// its file system; the run-time maps these onto its error numbers once, in its file service.
enum class FileFailure {
  none,
  notFound,      // the file itself does not exist
  pathNotFound,  // a directory on the path does not exist or is not a directory
  accessDenied,  // refused for lack of rights, or a directory opened as a file
  locked,        // a read-only file system, a lock, a busy file
  noFreeHandle,  // the process or the system has no file handle left
  noRoom,        // no room for another entry or for more data (disk full, quota, too large)
  deviceError,   // the device failed (an I/O error)
  other,         // anything else
};

// A host file handle; negative is no handle.
using FileHandle = int;

struct OpenResult {
  FileHandle handle = -1;
  FileFailure failure = FileFailure::none;
  bool ok() const { return failure == FileFailure::none; }
};

// A transfer: how many bytes moved, and why it stopped short (none when it did not, or when a
// read met the end of the file).
struct TransferResult {
  std::size_t count = 0;
  FileFailure failure = FileFailure::none;
};

struct DirectoryEntry {
  std::string name;
  bool directory = false;
};

struct ListResult {
  std::vector<DirectoryEntry> entries;  // in no particular order
  FileFailure failure = FileFailure::none;
};

// The host's files, seen from the program's root directory (the directory it was started in).
//
// A path names an entry below the root: host names joined by '/', with no "." or ".."
// components; the empty path is the root itself. The names are used exactly as given (the
// caller finds the host spelling with list()).
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The entries of a directory.
  virtual ListResult list(std::string_view directory) = 0;
  // Opens an existing file read-only / write-only (not truncated, positioned at its start).
  // A directory is refused as accessDenied.
  virtual OpenResult openRead(std::string_view path) = 0;
  virtual OpenResult openWrite(std::string_view path) = 0;
  // Creates a new empty file with normal attributes and closes it again.
  virtual FileFailure create(std::string_view path) = 0;
  // Reads up to `size` bytes; a count of 0 with no failure is the end of the file.
  virtual TransferResult read(FileHandle handle, char* buffer, std::size_t size) = 0;
  // Writes the bytes; the count tells how many were stored.
  virtual TransferResult write(FileHandle handle, const char* bytes, std::size_t size) = 0;
  // Cuts the file to zero length.
  virtual FileFailure truncate(FileHandle handle) = 0;
  virtual void close(FileHandle handle) = 0;
  // Whether the handle is a character device (or another stream that is not a disk file).
  virtual bool isCharacterDevice(FileHandle handle) = 0;
  // Hands the file every byte of the handle's writes that the host still holds back (a host
  // may gather writes and store them later; what it holds back counts as stored). A failure
  // keeps the bytes held, and reports what a write of them would.
  virtual FileFailure flush(FileHandle /*handle*/) { return FileFailure::none; }
};

}  // namespace platform
