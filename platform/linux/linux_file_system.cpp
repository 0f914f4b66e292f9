#include "platform/linux/linux_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {

FileFailure failureFromErrno(int error) {
  switch (error) {
    case 0:
      return FileFailure::none;
    case ENOENT:
      return FileFailure::notFound;
    case ENOTDIR:
    case ELOOP:
      return FileFailure::pathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return FileFailure::accessDenied;
    case EROFS:
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return FileFailure::locked;
    case EMFILE:
    case ENFILE:
      return FileFailure::noFreeHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FileFailure::noRoom;
    case EIO:
      return FileFailure::deviceError;
    default:
      return FileFailure::other;
  }
}

namespace {

// The path for openat(): the root itself is ".".
std::string hostPath(std::string_view path) {
  return path.empty() ? std::string(".") : std::string(path);
}

}  // namespace

LinuxFileSystem::LinuxFileSystem(const char* root, FileWrites writes) : writes_(writes) {
  root_ = ::open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory that may be searched but not read still serves names spelt as on the host.
  if (root_ < 0) root_ = ::open(root, O_PATH | O_DIRECTORY | O_CLOEXEC);
  // Without the start-up directory every operation fails the way opening it did (no file
  // handle left, for instance).
  if (root_ < 0)
    rootFailure_ = errno == ENOENT ? FileFailure::pathNotFound : failureFromErrno(errno);
}

LinuxFileSystem::~LinuxFileSystem() {
  for (Gathered& gathered : gathered_) {
    if (gathered.writes) gathered.writes->finish();
  }
  if (root_ >= 0) ::close(root_);
}

ListResult LinuxFileSystem::list(std::string_view directory) {
  ListResult result;
  if (root_ < 0) {
    result.failure = rootFailure_;
    return result;
  }
  const int fd = ::openat(root_, hostPath(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    result.failure = error == ENOENT ? FileFailure::pathNotFound : failureFromErrno(error);
    return result;
  }
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    result.failure = failureFromErrno(errno);
    ::close(fd);
    return result;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool isDirectory = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat st {};
      isDirectory = ::fstatat(fd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    result.entries.push_back({std::string(name), isDirectory});
  }
  ::closedir(dir);
  return result;
}

FileFailure LinuxFileSystem::openFailure(std::string_view path, int error) const {
  if (error != ENOENT) return failureFromErrno(error);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return FileFailure::notFound;
  struct stat st {};
  const std::string parent(path.substr(0, slash));
  if (::fstatat(root_, parent.c_str(), &st, 0) != 0 || !S_ISDIR(st.st_mode)) {
    return FileFailure::pathNotFound;
  }
  return FileFailure::notFound;
}

OpenResult LinuxFileSystem::open(std::string_view path, int flags) {
  OpenResult result;
  if (root_ < 0) {
    result.failure = rootFailure_;
    return result;
  }
  // Non-blocking for the open only, so that a FIFO without a partner cannot hang the program.
  const std::string name = hostPath(path);
  int fd = -1;
  do {
    fd = ::openat(root_, name.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    result.failure = openFailure(path, errno);
    return result;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    result.failure = FileFailure::accessDenied;
    return result;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  result.handle = fd;
  return result;
}

OpenResult LinuxFileSystem::openRead(std::string_view path) { return open(path, O_RDONLY); }

OpenResult LinuxFileSystem::openWrite(std::string_view path) { return open(path, O_WRONLY); }

FileFailure LinuxFileSystem::create(std::string_view path) {
  if (root_ < 0) return rootFailure_;
  const std::string name = hostPath(path);
  int fd = -1;
  do {
    fd = ::openat(root_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // Someone else made it in the meantime: it exists now, which is what was asked for.
    if (errno == EEXIST) return FileFailure::none;
    return openFailure(path, errno);
  }
  ::close(fd);
  return FileFailure::none;
}

TransferResult LinuxFileSystem::read(FileHandle handle, char* buffer, std::size_t size) {
  TransferResult result;
  for (;;) {
    const ssize_t n = ::read(handle, buffer, size);
    if (n >= 0) {
      result.count = static_cast<std::size_t>(n);
      return result;
    }
    if (errno != EINTR) {
      result.failure = failureFromErrno(errno);
      return result;
    }
  }
}

TransferResult LinuxFileSystem::write(FileHandle handle, const char* bytes, std::size_t size) {
  if (WriteBehind* behind = writeBehind(handle)) {
    if (const std::optional<TransferResult> taken = behind->write(bytes, size)) return *taken;
  }
  TransferResult result;
  while (result.count < size) {
    const ssize_t n = ::write(handle, bytes + result.count, size - result.count);
    if (n > 0) {
      result.count += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    result.failure = n < 0 ? failureFromErrno(errno) : FileFailure::noRoom;
    break;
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

FileFailure LinuxFileSystem::truncate(FileHandle handle) {
  retire(handle);
  // An empty file is left as it is. Cutting a file to nothing marks it, on some file systems,
  // for a write-out of everything when it is closed, which costs a fresh file dearly.
  struct stat st {};
  if (::fstat(handle, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
    return FileFailure::none;
  }
  while (::ftruncate(handle, 0) != 0) {
    if (errno != EINTR) return failureFromErrno(errno);
  }
  return FileFailure::none;
}

void LinuxFileSystem::close(FileHandle handle) {
  retire(handle);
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

FileFailure LinuxFileSystem::flush(FileHandle handle) {
  for (Gathered& gathered : gathered_) {
    if (gathered.handle == handle && gathered.writes) return gathered.writes->flush();
  }
  return FileFailure::none;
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
