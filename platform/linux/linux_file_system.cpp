#include "platform/linux/linux_file_system.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host_text.h"
#include "platform/linux/descriptor_writer.h"
#include "platform/linux/host_reason.h"
#include "platform/linux/signal_stops.h"
#include "platform/posix/beneath_walk.h"
#include "platform/posix/directory_listing.h"
#include "platform/posix/errno_failure.h"
#include "platform/posix/path_components.h"
#include "platform/refusal_reasons.h"

namespace platform {

using reasons::kBlockDevice;
using reasons::kLeadsOutside;
using reasons::kLinkToNothing;
using reasons::kLocked;
using reasons::kOnAnotherMount;
using reasons::kOtherNames;
using reasons::kReadByThisRun;
using reasons::kStandardError;
using reasons::kStandardInput;
using reasons::kStandardOutput;

namespace {

// How long the lookup of a name waits for another run that holds its directory (a run holds
// it for a lookup and an open, which take well under a millisecond), and in what steps. A
// holder that keeps it longer is not one of the program's runs: the lookup goes on without.
constexpr int kDirectoryWaitMs = 1000;
constexpr int kDirectoryStepMs = 5;

// A FIFO or device that takes nothing holds up the end for kReaderGraceMs once a stop request
// has come. Its descriptor never waits inside write() (it is opened without blocking), so an
// interrupted write is taken up again. A disk file that stores nothing has no room.
constexpr WriteRule kFileRule{.storedNothing = ENOSPC};

// The standard streams, each with the words that refuse its file for writing.
constexpr std::pair<int, std::string_view> kStandardStreams[] = {
    {STDOUT_FILENO, kStandardOutput},
    {STDERR_FILENO, kStandardError},
    {STDIN_FILENO, kStandardInput},
};

FileStatus statusFromErrno(int error) {
  if (error == EXDEV) return {FileFailure::accessDenied, kLeadsOutside};
  if (error == kCrossesMount) return {FileFailure::accessDenied, kOnAnotherMount};
  return {failureFromErrno(error), hostReason(error)};
}

// The host form of a path: UTF-8, and "." for the root itself.
std::string hostPath(std::string_view path) {
  return path.empty() ? std::string(".") : hostText(path);
}

// The mount an open descriptor lies on: its mount id where the kernel tells it (statx, or
// /proc's fdinfo before it), else its device. Two bind mounts of one file system differ in the
// first and not in the second. A mount id of 0 from statx is taken as not told: a user-mode
// emulator (qemu-user) passes the mask on but not the id, which would make every mount one.
std::uint64_t mountOf(int fd) {
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MNT_ID, &sx) == 0 &&
      (sx.stx_mask & STATX_MNT_ID) != 0 && sx.stx_mnt_id != 0) {
    return sx.stx_mnt_id;
  }
  const std::string info = "/proc/self/fdinfo/" + std::to_string(fd);
  if (FILE* file = std::fopen(info.c_str(), "re")) {
    char line[256];
    unsigned long long id = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, file) != nullptr) {
      found = std::sscanf(line, "mnt_id: %llu", &id) == 1;
    }
    std::fclose(file);
    if (found) return id;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) return 0;
  return (std::uint64_t{1} << 63) | st.st_dev;
}

}  // namespace

LinuxFileSystem::LinuxFileSystem(const char* root, WakeDescriptor wake, Containment containment,
                                 FileWrites writes)
    : wake_(wake), containment_(containment), writes_(writes) {
  root_ = ::open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory that may be searched but not read still serves names spelt as on the host.
  if (root_ < 0) root_ = ::open(root, O_PATH | O_DIRECTORY | O_CLOEXEC);
  // Without the start-up directory every operation fails the way opening it did (no file
  // handle left, for instance).
  if (root_ < 0) {
    const int error = errno;
    rootFailure_ = statusFromErrno(error);
    if (error == ENOENT) rootFailure_.failure = FileFailure::pathNotFound;
    return;
  }
  rootMount_ = mountOf(root_);
  // Absolute names for the root, for links spelt as absolute paths that stay below it.
  if (char* real = ::realpath(root, nullptr)) {
    rootNames_.add(real);
    std::free(real);
  }
  // The shell's name for the working directory, when it names this very directory.
  if (const char* pwd = std::getenv("PWD"); pwd != nullptr && std::string_view(root) == ".") {
    struct stat named {};
    struct stat actual {};
    if (::stat(pwd, &named) == 0 && ::fstat(root_, &actual) == 0 && named.st_dev == actual.st_dev &&
        named.st_ino == actual.st_ino) {
      rootNames_.add(pwd);
    }
  }
}

LinuxFileSystem::~LinuxFileSystem() {
  for (Gathered& gathered : gathered_) {
    if (gathered.writes) gathered.writes->finish();
  }
  unlockDirectory();
  if (root_ >= 0) ::close(root_);
}

int LinuxFileSystem::openBeneath(const std::string& path, int flags, mode_t mode) {
  if (root_ < 0) return -EBADF;
  if (containment_ == Containment::kernel) {
    open_how how{};
    how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
    for (int attempt = 0;; ++attempt) {
      const long fd = ::syscall(SYS_openat2, root_, path.c_str(), &how, sizeof how);
      if (fd >= 0) return static_cast<int>(fd);
      const int error = errno;
      if (error == EINTR) continue;
      // A rename elsewhere made the kernel unsure of a "..": it asks for another try.
      if (error == EAGAIN && attempt < 16) continue;
      if (error == ENOSYS) {
        containment_ = Containment::componentWalk;
        break;
      }
      // The kernel refuses every absolute link, every link of the system's own and every
      // mount it meets; the walk decides whether this one stays inside after all, and which
      // refusal it is.
      if (error == EXDEV || error == ELOOP) break;
      return -error;
    }
  }
  return walkBeneath(path, flags, mode);
}

namespace {

// The walk's steps on Linux: openat without following links, the last name opened with the
// flags the walk is for.
class LinuxSteps : public BeneathSteps {
 public:
  LinuxSteps(int flags, mode_t mode) : flags_(flags), mode_(mode) {}

  int open(int at, const std::string& name, bool last) override {
    int fd = -1;
    do {
      fd = last ? ::openat(at, name.c_str(), flags_ | O_NOFOLLOW | O_CLOEXEC, mode_)
                : ::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -errno;
    // A descriptor of a place rather than a file is the link itself, not what it leads to.
    struct stat opened {};
    if (last && (flags_ & O_PATH) != 0 && ::fstat(fd, &opened) == 0 && S_ISLNK(opened.st_mode)) {
      ::close(fd);
      return -ELOOP;
    }
    return fd;
  }

  int readLink(int at, const std::string& name, std::string& text) override {
    char target[4096];
    const ssize_t length = ::readlinkat(at, name.c_str(), target, sizeof target);
    if (length < 0) return -errno;
    if (static_cast<std::size_t>(length) == sizeof target) return -ENAMETOOLONG;
    text.assign(target, static_cast<std::size_t>(length));
    return 0;
  }

  std::uint64_t mountOf(int fd) override { return platform::mountOf(fd); }

  bool systemLinks(int at) override {
    struct statfs where {};
    return ::fstatfs(at, &where) == 0 && where.f_type == PROC_SUPER_MAGIC;
  }

  void close(int fd) override { ::close(fd); }

 private:
  int flags_;
  mode_t mode_;
};

}  // namespace

int LinuxFileSystem::walkBeneath(const std::string& path, int flags, mode_t mode) {
  LinuxSteps steps(flags, mode);
  return platform::walkBeneath(steps, root_, rootMount_, rootNames_, path);
}

ListResult LinuxFileSystem::list(std::string_view directory, Access access) {
  if (root_ < 0) return refused<ListResult>(rootFailure_);
  const std::string name = hostPath(directory);
  int fd = -1;
  if (access == Access::write) {
    fd = openBeneath(name, O_RDONLY | O_DIRECTORY);
    if (fd < 0) errno = -fd;
  } else {
    fd = ::openat(root_, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd < 0) {
    const int error = errno;
    return refused<ListResult>(directoryRefusal(statusFromErrno(error), error));
  }
  DirectoryListing listing = readDirectory(fd);
  if (listing.error != 0) return refused<ListResult>(statusFromErrno(listing.error));
  ListResult result;
  result.entries = std::move(listing.entries);
  return result;
}

FileStatus LinuxFileSystem::openFailure(const std::string& path, int error) const {
  return openRefusal(statusFromErrno(error), error, root_, path);
}

OpenResult LinuxFileSystem::openRead(std::string_view path) {
  if (root_ < 0) return refused<OpenResult>(rootFailure_);
  // Non-blocking, so that neither the open nor a read of a FIFO or a device can hang the
  // program: a read with no data waits in read() for data or a stop request.
  const std::string name = hostPath(path);
  int fd = -1;
  do {
    fd = ::openat(root_, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return refused<OpenResult>(openFailure(name, errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return refused<OpenResult>({FileFailure::accessDenied, hostReason(EISDIR)});
  }
  if (S_ISREG(st.st_mode)) read_->push_back({st.st_dev, st.st_ino});
  if (S_ISFIFO(st.st_mode)) fifoReads_.push_back(fd);
  OpenResult result;
  result.handle = fd;
  return result;
}

OpenResult LinuxFileSystem::openWrite(std::string_view path) {
  if (root_ < 0) return refused<OpenResult>(rootFailure_);
  // Non-blocking for the open only, so that a FIFO without a reader is refused at once.
  const std::string name = hostPath(path);
  const int fd = openBeneath(name, O_WRONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return refused<OpenResult>(openFailure(name, -fd));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return refused<OpenResult>({FileFailure::accessDenied, hostReason(EISDIR)});
  }
  // Names whose data is reached by other ways too, which may lead outside the root: a file
  // with other names (a hard link from outside writes through to the outside name), a block
  // device (a disk of its own). Looked at on the descriptor, which is what gets cut and written.
  if (S_ISREG(st.st_mode) && st.st_nlink > 1) {
    ::close(fd);
    return refused<OpenResult>({FileFailure::accessDenied, kOtherNames});
  }
  if (S_ISBLK(st.st_mode)) {
    ::close(fd);
    return refused<OpenResult>({FileFailure::accessDenied, kBlockDevice});
  }
  // One writer at a time, in every sense: not the file a standard stream is redirected to
  // (standard output's, standard error's, standard input's), not a file this run has read (a
  // word list: the file is known by its identity, whatever name it was read by), not a file
  // another writer holds. All of it is decided before the file is cut (the file service
  // truncates it at its first write), so a second writer's file is never touched.
  if (!S_ISCHR(st.st_mode)) {
    for (const auto& [descriptor, reason] : kStandardStreams) {
      struct stat standard {};
      if (::fstat(descriptor, &standard) == 0 && standard.st_dev == st.st_dev &&
          standard.st_ino == st.st_ino) {
        ::close(fd);
        return refused<OpenResult>({FileFailure::locked, reason});
      }
    }
  }
  if (S_ISREG(st.st_mode) &&
      std::find(read_->begin(), read_->end(), Identity{st.st_dev, st.st_ino}) != read_->end()) {
    ::close(fd);
    return refused<OpenResult>({FileFailure::locked, kReadByThisRun});
  }
  // The lock of the whole file (an open-file-description lock, which sees the record locks of
  // other programs too) and the lock of the file as one (flock), so that a holder of either
  // kind keeps it. A file system that keeps no locks is written unguarded.
  if (S_ISREG(st.st_mode)) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool heldByRecord =
        ::fcntl(fd, F_OFD_SETLK, &lock) != 0 && (errno == EAGAIN || errno == EACCES);
    const bool heldWhole = !heldByRecord && ::flock(fd, LOCK_EX | LOCK_NB) != 0 &&
                           (errno == EWOULDBLOCK || errno == EAGAIN);
    if (heldByRecord || heldWhole) {
      ::close(fd);
      return refused<OpenResult>({FileFailure::locked, kLocked});
    }
  }
  // A disk file is written with waits; a FIFO or a device keeps writing without them, so that
  // a reader that stops reading cannot hold up a stop request (see write()).
  if (S_ISREG(st.st_mode)) {
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  }
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) pipes_.push_back(fd);
  OpenResult result;
  result.handle = fd;
  return result;
}

FileStatus LinuxFileSystem::create(std::string_view path) {
  if (root_ < 0) return rootFailure_;
  const std::string name = hostPath(path);
  // Never through a link: an existing entry, a link included, is not made anew.
  const int fd = openBeneath(name, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0666);
  if (fd >= 0) {
    ::close(fd);
    return {};
  }
  if (-fd != EEXIST) return openFailure(name, -fd);
  // Someone else made it in the meantime: it exists now, which is what was asked for. A link
  // to nothing, though, exists without there being anything to open.
  const int existing = openBeneath(name, O_PATH);
  if (existing >= 0) {
    ::close(existing);
    return {};
  }
  if (-existing == ENOENT) return {FileFailure::accessDenied, kLinkToNothing};
  return statusFromErrno(-existing);
}

TransferResult LinuxFileSystem::read(FileHandle handle, char* buffer, std::size_t size) {
  TransferResult result;
  for (;;) {
    const ssize_t n = ::read(handle, buffer, size);
    // The end of a FIFO that no writer has opened yet is no end: it waits for one as for data.
    const bool noWriterYet = n == 0 && size > 0 && awaitsWriter(handle);
    if (n >= 0 && !noWriterYet) {
      result.count = static_cast<std::size_t>(n);
      return result;
    }
    const int error = noWriterYet ? EAGAIN : errno;
    // A stop request cuts a wait short: the read comes back empty.
    if (error == EINTR) {
      if (wake_.raised()) return result;
      continue;
    }
    if (error == EAGAIN) {
      // A FIFO or device without data yet: wait for it, or for a stop request.
      const WakeDescriptor::Waited waited = wake_.waitFor(handle, POLLIN, -1);
      if (waited == WakeDescriptor::Waited::woken) return result;
      if (waited == WakeDescriptor::Waited::failed) {
        return refused<TransferResult>(statusFromErrno(errno));
      }
      continue;
    }
    return refused<TransferResult>(statusFromErrno(error));
  }
}

bool LinuxFileSystem::awaitsWriter(FileHandle handle) const {
  if (std::find(fifoReads_.begin(), fifoReads_.end(), handle) == fifoReads_.end()) return false;
  // A FIFO read without a writer reads as its end whether a writer has been and gone or none
  // has come yet; only the first is the end. A writer gone since the open is a hang-up.
  pollfd ready{handle, POLLIN, 0};
  return ::poll(&ready, 1, 0) == 0;
}

TransferResult LinuxFileSystem::write(FileHandle handle, const char* bytes, std::size_t size) {
  if (WriteBehind* behind = writeBehind(handle)) {
    if (const std::optional<TransferResult> taken = behind->write(bytes, size)) return *taken;
  }
  // A FIFO's reader gone is this file's failure, not a stop request.
  std::optional<PipeWriteOwned> owned;
  if (std::find(pipes_.begin(), pipes_.end(), handle) != pipes_.end()) owned.emplace();
  const WriteOutcome outcome = writeDescriptor(handle, {bytes, size}, wake_, kFileRule);
  owned.reset();
  TransferResult result;
  result.count = outcome.written;
  if (outcome.gaveUp) {
    result.failure = FileFailure::deviceError;
    result.reason = reasons::kNotTakenBeforeStop;
  } else if (outcome.error != 0) {
    result.failure = failureFromErrno(outcome.error);
    result.reason = hostReason(outcome.error);
  }
  // A write to a disk file that fails part-way leaves nothing of itself behind: what it did
  // store is cut off again, so that a full disk never leaves a torn buffer at the end of the
  // file (the file ends with the last whole write, and every byte not stored is still waiting).
  if (result.failure != FileFailure::none && result.count > 0) {
    struct stat st {};
    const off_t end = ::lseek(handle, 0, SEEK_CUR);
    const off_t start = end - static_cast<off_t>(result.count);
    if (::fstat(handle, &st) == 0 && S_ISREG(st.st_mode) && end >= 0 && start >= 0 &&
        ::ftruncate(handle, start) == 0 && ::lseek(handle, start, SEEK_SET) == start) {
      result.count = 0;
    }
  }
  return result;
}

FileStatus LinuxFileSystem::truncate(FileHandle handle) {
  retire(handle);
  // An empty file is left as it is. Cutting a file to nothing marks it, on some file systems,
  // for a write-out of everything when it is closed, which costs a fresh file dearly.
  struct stat st {};
  if (::fstat(handle, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
    return FileFailure::none;
  }
  while (::ftruncate(handle, 0) != 0) {
    if (errno != EINTR) return statusFromErrno(errno);
  }
  return FileFailure::none;
}

void LinuxFileSystem::close(FileHandle handle) {
  retire(handle);
  std::erase(pipes_, handle);
  std::erase(fifoReads_, handle);
  ::close(handle);
}

WriteBehind* LinuxFileSystem::writeBehind(FileHandle handle) {
  if (writes_ == FileWrites::direct || handle < 0) return nullptr;
  for (Gathered& gathered : gathered_) {
    if (gathered.handle == handle) return gathered.writes.get();
  }
  gathered_.push_back({handle, WriteBehind::start(handle)});
  return gathered_.back().writes.get();
}

void LinuxFileSystem::retire(FileHandle handle) {
  for (auto it = gathered_.begin(); it != gathered_.end(); ++it) {
    if (it->handle != handle) continue;
    if (it->writes) it->writes->finish();
    gathered_.erase(it);
    return;
  }
}

void LinuxFileSystem::lockDirectory(std::string_view directory) {
  unlockDirectory();
  const int fd = openBeneath(hostPath(directory), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;  // the lookup and the open find out what is wrong with it
  for (int waited = 0;; waited += kDirectoryStepMs) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      directoryLock_ = fd;
      return;
    }
    if ((errno != EWOULDBLOCK && errno != EAGAIN && errno != EINTR) || waited >= kDirectoryWaitMs ||
        wake_.raised()) {
      break;
    }
    wake_.pause(kDirectoryStepMs);
  }
  ::close(fd);
}

void LinuxFileSystem::unlockDirectory() {
  if (directoryLock_ >= 0) ::close(directoryLock_);
  directoryLock_ = -1;
}

FileStatus LinuxFileSystem::flush(FileHandle handle) {
  for (Gathered& gathered : gathered_) {
    if (gathered.handle == handle && gathered.writes) return gathered.writes->flush();
  }
  return {};
}

void LinuxFileSystem::flushAll() {
  for (Gathered& gathered : gathered_) {
    if (gathered.writes) gathered.writes->flush();
  }
}

bool LinuxFileSystem::isCharacterDevice(FileHandle handle) {
  struct stat st {};
  if (::fstat(handle, &st) != 0) return false;
  return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

}  // namespace platform
