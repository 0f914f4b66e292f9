#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/linux/wake_descriptor.h"
#include "platform/linux/write_behind.h"
#include "platform/posix/beneath_walk.h"

namespace platform {

// The real files, rooted at the directory the program was started in. Entries are reached from
// the root's descriptor, so a later change of the working directory does not move the root.
//
// Names are code page 437 inside the program and UTF-8 on the host: they are translated on the
// way in, and a listing gives the code page 437 form of each host name (a name without one is
// left out, so nothing can match it).
//
// Whatever is opened for writing or created, and every listing for writing, is resolved below
// the root and never leaves it: a symbolic link is followed only as long as it stays inside
// (one spelt as an absolute path is followed when that path names a place below the root), a
// ".." never climbs above the root, and the system's links to open files (/proc/self/fd/...)
// are not followed at all. The kernel does this (openat2 with RESOLVE_BENEATH); where it cannot
// (older kernels: ENOSYS) the components are walked one by one without following links, which
// also decides the cases the kernel refuses outright. Writes stay on the root's own mount: a
// mount point below the root (a bind mount of a place outside, another disk) is not entered.
// A name refused for leading out is accessDenied, and so is a file opened for writing that
// has other names (hard links, which may lie outside) or is a block device. Reading follows
// links and mounts anywhere (the word lists may live elsewhere).
//
// A file opened for writing is locked (an open-file-description lock on the whole file and an
// flock, never waited for): a second writer, in this process or another, is refused as locked,
// and so are the files the standard streams are redirected to (output, error and input) and
// every file this file system has opened for reading. Reads of a FIFO or a device that has no
// data yet wait for it, or for `wake` (a stop request); a FIFO that no writer has opened yet
// waits for one (it has not ended).
//
// A FIFO whose reader has gone is a failure of its writes (EPIPE) and no stop request (see
// PipeWriteOwned), while standard output's stays a stop request.
//
// Writes to a regular file are gathered behind the handle (WriteBehind) and reach the file in
// large batches, when the batch is full, at flush() and at close; every write reports what a
// direct write would. `writes` chooses direct writes instead (for tests that compare the two).
class LinuxFileSystem : public FileSystem {
 public:
  // How names for writing are kept below the root.
  enum class Containment {
    kernel,         // openat2, falling back to the walk where the kernel has none
    componentWalk,  // the walk always
  };

  // Roots the file system at `root` (the working directory by default). `wake` ends the waits
  // of reads and writes of FIFOs and devices (a stop request).
  explicit LinuxFileSystem(const char* root = ".", WakeDescriptor wake = {},
                           Containment containment = Containment::kernel,
                           FileWrites writes = FileWrites::writeBehind);
  ~LinuxFileSystem() override;
  LinuxFileSystem(const LinuxFileSystem&) = delete;
  LinuxFileSystem& operator=(const LinuxFileSystem&) = delete;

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
  // An flock on the directory, taken without waiting in short steps (for a second at most, and
  // not past a stop request).
  void lockDirectory(std::string_view directory) override;
  void unlockDirectory() override;
  // Flushes every handle; a failure stays held and is reported by the handle's next write or
  // flush.
  void flushAll();

  Containment containment() const { return containment_; }

  // The files `other` opens for reading count as read here too, and the other way round (the
  // word lists may be read from a place of their own): one record for both from now on.
  void shareReadsWith(LinuxFileSystem& other) { other.read_ = read_; }

 private:
  struct Gathered {
    FileHandle handle = -1;
    std::unique_ptr<WriteBehind> writes;  // null: the handle is written directly
  };
  // The handle's write-behind, started at its first write; nullptr when it is written directly.
  WriteBehind* writeBehind(FileHandle handle);
  // Writes out what the handle holds and forgets it.
  void retire(FileHandle handle);

  // Opens the host path (UTF-8, below the root) without leaving the root: a descriptor, or
  // minus the errno (EXDEV for a name that leads out).
  int openBeneath(const std::string& hostPath, int flags, mode_t mode = 0);
  int walkBeneath(const std::string& hostPath, int flags, mode_t mode);
  // Whether a read of `handle` that found no writer must wait for one: a FIFO that no writer
  // has opened since it was opened here.
  bool awaitsWriter(FileHandle handle) const;
  // The failure for an open of `hostPath` that failed with `error`: a missing entry whose
  // directory is missing too is a missing path.
  FileStatus openFailure(const std::string& hostPath, int error) const;

  // The identity of a file on the host.
  struct Identity {
    dev_t device;
    ino_t inode;
    bool operator==(const Identity&) const = default;
  };

  int root_ = -1;
  std::uint64_t rootMount_ = 0;  // the mount the root lies on (see mountOf)
  FileStatus rootFailure_;
  WakeDescriptor wake_;
  Containment containment_ = Containment::kernel;
  FileWrites writes_;
  std::vector<Gathered> gathered_;
  // Every disk file opened for reading, by this file system and those it shares the record
  // with.
  std::shared_ptr<std::vector<Identity>> read_ = std::make_shared<std::vector<Identity>>();
  int directoryLock_ = -1;             // the directory locked by lockDirectory(), or -1
  std::vector<FileHandle> pipes_;      // the handles open for writing to a FIFO or a socket
  std::vector<FileHandle> fifoReads_;  // the handles open for reading a FIFO
  // The root as absolute paths (its real path, and the shell's name for it when that differs).
  RootNames rootNames_;
};

}  // namespace platform
