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
  accessDenied,  // refused for lack of rights, a directory opened as a file, or a name that
                 // would lead a write out of the root
  locked,        // a read-only file system, a lock, a busy file
  noFreeHandle,  // the process or the system has no file handle left
  noRoom,        // no room for another entry or for more data (disk full, quota, too large)
  deviceError,   // the device failed (an I/O error, a device or FIFO with no one behind it)
  other,         // anything else
};

// A host file handle; negative is no handle.
using FileHandle = int;

// Every result below carries the kind of a refusal and, beside it, `reason`: the host's own
// words for it, a short English text in ASCII ("No such file or directory") that lasts as long as
// the file system, which the program's diagnostic quotes; empty when the host gave none.

// The outcome of an operation that yields nothing else.
struct FileStatus {
  FileStatus(FileFailure kind = FileFailure::none, std::string_view words = {})
      : failure(kind), reason(words) {}
  FileFailure failure = FileFailure::none;
  std::string_view reason;
  bool ok() const { return failure == FileFailure::none; }
};

struct OpenResult {
  FileHandle handle = -1;
  FileFailure failure = FileFailure::none;
  std::string_view reason;
  bool ok() const { return failure == FileFailure::none; }
};

// A transfer: how many bytes moved, and why it stopped short (none when it did not, or when a
// read met the end of the file).
struct TransferResult {
  std::size_t count = 0;
  FileFailure failure = FileFailure::none;
  std::string_view reason;
};

// A result of an open, a listing or a transfer that failed as `status` says, with nothing
// else in it (no handle, no entries, no bytes moved).
template <typename Result>
Result refused(const FileStatus& status) {
  Result result;
  result.failure = status.failure;
  result.reason = status.reason;
  return result;
}

struct DirectoryEntry {
  std::string name;
  bool directory = false;
};

struct ListResult {
  std::vector<DirectoryEntry> entries;  // in no particular order
  FileFailure failure = FileFailure::none;
  std::string_view reason;
};

// What a name is looked up for. Whatever creates, truncates or writes a file stays below the
// root: a name that would lead out of it (a symbolic link, "..", a link of the system's own
// that points at an open file) is refused as accessDenied. Reading may follow links anywhere.
enum class Access { read, write };

// The host's files, seen from the program's root directory (the directory it was started in).
//
// A path names an entry below the root: names joined by '/', with no "." or ".."
// components; the empty path is the root itself. Names are code page 437 byte strings, like
// every string of the program; the host translates them into its own spelling and back (a host
// name without a code page 437 form is not listed). The names are used exactly as given (the
// caller finds the host spelling with list()).
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The entries of a directory, looked up for reading or for writing below it.
  virtual ListResult list(std::string_view directory, Access access) = 0;
  // Opens an existing file read-only / write-only (not truncated, positioned at its start).
  // A directory is refused as accessDenied. A file opened for writing is held for this one
  // writer until it is closed: a file another writer holds is refused as locked.
  virtual OpenResult openRead(std::string_view path) = 0;
  virtual OpenResult openWrite(std::string_view path) = 0;
  // Creates a new empty file with normal attributes and closes it again. An entry that is
  // already there is left alone; one that cannot be opened for writing after all (a link to
  // nothing) is refused as accessDenied.
  virtual FileStatus create(std::string_view path) = 0;
  // Reads up to `size` bytes; a count of 0 with no failure is the end of the file. A read that
  // has to wait for data (a FIFO, a device) ends early, empty, when a stop request arrives (see
  // Interrupts).
  virtual TransferResult read(FileHandle handle, char* buffer, std::size_t size) = 0;
  // Writes the bytes; the count tells how many were stored.
  virtual TransferResult write(FileHandle handle, const char* bytes, std::size_t size) = 0;
  // Cuts the file to zero length.
  virtual FileStatus truncate(FileHandle handle) = 0;
  virtual void close(FileHandle handle) = 0;
  // Whether the handle is a character device (or another stream that is not a disk file).
  virtual bool isCharacterDevice(FileHandle handle) = 0;
  // Holds other runs of the program off the names in `directory` (looked up for writing) until
  // unlockDirectory(): the file service looks a name up without regard to case and creates
  // it apart from that, so two runs naming one new file in two spellings would otherwise make
  // two files. Waits a little for another run that holds it, and not past a stop request. One
  // directory at a time; a host whose names ignore case by themselves, or that cannot lock,
  // does nothing.
  virtual void lockDirectory(std::string_view /*directory*/) {}
  virtual void unlockDirectory() {}
  // Hands the file every byte of the handle's writes that the host still holds back (a host
  // may gather writes and store them later; what it holds back counts as stored). A failure
  // keeps the bytes held, and reports what a write of them would.
  virtual FileStatus flush(FileHandle /*handle*/) { return {}; }
  // The name diagnostics give the file at `path`, looked up for `access` (code page 437): the
  // path itself, relative to the root, unless the file lies elsewhere.
  virtual std::string shownPath(std::string_view path, Access /*access*/) const {
    return std::string(path);
  }
};

}  // namespace platform
