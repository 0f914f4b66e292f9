#include "platform/web/web_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>

#include "platform/host_text.h"
#include "platform/posix/beneath_walk.h"
#include "platform/posix/directory_listing.h"
#include "platform/posix/errno_failure.h"
#include "platform/posix/path_components.h"
#include "platform/refusal_reasons.h"
#include "platform/web/web_errors.h"

namespace platform {

namespace {

// How long a FIFO's reader that takes nothing may hold up the end once a stop request has come
// (in pauses of a millisecond): a twentieth of a second, as on the native host.
constexpr int kReaderGraceMs = 50;

// The host's words where the C library has none that fit.
constexpr std::string_view kHandedOver = "Handed to the page for its download";
constexpr std::string_view kNoPageFile = "No file of the page's left for it";

FileStatus lastError() { return statusFromErrno(errno); }

// The check for a trailing slash keeps a root of "/" from giving "//a"; with no parts the result
// is the root itself.
std::string joined(const std::string& root, const std::vector<std::string>& parts) {
  std::string path = root;
  for (const std::string& part : parts) {
    if (path.empty() || path.back() != '/') path.push_back('/');
    path += part;
  }
  return path;
}

// The refusal of an open of the host path `path` that failed with `error`.
FileStatus openFailure(const std::string& path, int error) {
  return openRefusal(statusFromErrno(error), error, AT_FDCWD, path);
}

// The open file's identity, or a failure.
FileStatus identityOf(int fd, struct stat& st) {
  if (::fstat(fd, &st) != 0) return lastError();
  return {};
}

}  // namespace

WebFileSystem::WebFileSystem(const char* root, PageFiles* pageFiles,
                             std::unique_ptr<NodeFiles> node)
    : pageFiles_(pageFiles), node_(std::move(node)) {
  char real[PATH_MAX];
  struct stat st {};
  if (::realpath(root, real) != nullptr && ::stat(real, &st) == 0) {
    root_ = real;
    rootDevice_ = st.st_dev;
  } else {
    rootFailure_ = lastError();
  }
  for (int stream = 0; node_ && stream < 3; ++stream) {
    standardFiles_[stream] = node_->standardFile(stream);
  }
}

void WebFileSystem::standardFileIs(int stream, dev_t device, ino_t inode) {
  if (stream >= 0 && stream < 3) standardFiles_[stream] = {device, inode};
}

FileStatus WebFileSystem::walkRefusal(int error) const {
  if (error == EXDEV) return {FileFailure::accessDenied, reasons::kLeadsOutside};
  if (error == kCrossesMount) return {FileFailure::accessDenied, reasons::kOnAnotherMount};
  return statusFromErrno(error);
}

std::string WebFileSystem::walkPath(std::string_view path) {
  return path.empty() ? std::string(".") : hostText(path);
}

WebFileSystem::~WebFileSystem() {
  for (Open& file : handles_) {
    if (file.fd < 0) continue;
    retire(file);
    ::close(file.fd);
  }
}

// Links and ".." in this path are followed by the host itself, unlike in resolve().
std::string WebFileSystem::readPath(std::string_view path) const {
  return path.empty() ? root_ : root_ + "/" + hostText(path);
}

WebFileSystem::Resolved WebFileSystem::resolve(std::string_view path) const {
  if (!rootFailure_.ok()) return {{}, rootFailure_};
  std::deque<std::string> todo = pathComponents(hostText(path));
  std::vector<std::string> done;
  int links = 0;
  // Whether the last component in `todo` came from a link's target.
  bool lastFromLink = false;
  while (!todo.empty()) {
    const std::string part = todo.front();
    todo.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      if (done.empty()) return {{}, {FileFailure::accessDenied, reasons::kLeadsOutside}};
      done.pop_back();
      continue;
    }
    const std::string here = joined(root_, done) + "/" + part;
    struct stat st {};
    if (::lstat(here.c_str(), &st) != 0) {
      if (errno != ENOENT) return {{}, lastError()};
      // Nothing there: the rest is taken as it stands, and the open says what is wrong with it.
      if (todo.empty() && lastFromLink)
        return {{}, {FileFailure::accessDenied, reasons::kLinkToNothing}};
      done.push_back(part);
      while (!todo.empty()) {
        done.push_back(todo.front());
        todo.pop_front();
      }
      break;
    }
    if (!S_ISLNK(st.st_mode)) {
      if (st.st_dev != rootDevice_) {
        return {{}, {FileFailure::accessDenied, reasons::kOnAnotherMount}};
      }
      done.push_back(part);
      continue;
    }
    if (++links > kMaxLinks) return {{}, statusFromErrno(ELOOP)};
    std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
    const ssize_t n = ::readlink(here.c_str(), target.data(), target.size());
    if (n < 0) return {{}, lastError()};
    target.resize(static_cast<std::size_t>(n));
    if (!target.empty() && target.front() == '/') {
      // An absolute target is followed when it names a place below the root.
      if (target != root_ && target.compare(0, root_.size() + 1, root_ + "/") != 0) {
        return {{}, {FileFailure::accessDenied, reasons::kLeadsOutside}};
      }
      target.erase(0, root_.size());
      done.clear();
    }
    if (todo.empty()) lastFromLink = true;
    std::deque<std::string> spliced = pathComponents(target);
    todo.insert(todo.begin(), spliced.begin(), spliced.end());
  }
  return {joined(root_, done), {}};
}

// Null stands for a negative handle, one past the table and one already closed; a negative
// descriptor marks a free slot.
WebFileSystem::Open* WebFileSystem::find(FileHandle handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= handles_.size()) return nullptr;
  Open& file = handles_[static_cast<std::size_t>(handle)];
  return file.fd >= 0 ? &file : nullptr;
}

// The first free slot is used again, so a closed handle's number may come back for another file,
// while open handles keep theirs.
FileHandle WebFileSystem::keep(Open file) {
  for (std::size_t i = 0; i < handles_.size(); ++i) {
    if (handles_[i].fd < 0) {
      handles_[i] = std::move(file);
      return static_cast<FileHandle>(i);
    }
  }
  handles_.push_back(std::move(file));
  return static_cast<FileHandle>(handles_.size() - 1);
}

ListResult WebFileSystem::list(std::string_view directory, Access access) {
  if (!rootFailure_.ok()) return refused<ListResult>(rootFailure_);
  std::string host = readPath(directory);
  int fd = -1;
  if (access == Access::write && node_) {
    fd = node_->openBeneath(walkPath(directory), NodeFiles::Purpose::list);
    if (fd < 0) return refused<ListResult>(directoryRefusal(walkRefusal(-fd), -fd));
  } else {
    if (access == Access::write) {
      Resolved resolved = resolve(directory);
      if (!resolved.status.ok()) return refused<ListResult>(resolved.status);
      host = std::move(resolved.path);
    }
    fd = node_ ? node_->openRead(host, true) : ::open(host.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < -1) errno = -fd;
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

OpenResult WebFileSystem::openRead(std::string_view path) {
  if (!rootFailure_.ok()) return refused<OpenResult>(rootFailure_);
  const std::string host = readPath(path);
  int fd = node_ ? node_->openRead(host) : ::open(host.c_str(), O_RDONLY);
  if (fd < -1) errno = -fd;
  if (fd < 0) return refused<OpenResult>(openFailure(host, errno));
  struct stat st {};
  FileStatus status = identityOf(fd, st);
  if (status.ok() && S_ISDIR(st.st_mode)) status = statusFromErrno(EISDIR);
  if (status.ok() && handedOver_.count({st.st_dev, st.st_ino}) != 0) {
    status = {FileFailure::locked, kHandedOver};
  }
  if (!status.ok()) {
    ::close(fd);
    return refused<OpenResult>(status);
  }
  Open file;
  file.fd = fd;
  file.identity = {st.st_dev, st.st_ino};
  if (S_ISREG(st.st_mode)) read_->insert(file.identity);
  return {keep(std::move(file)), FileFailure::none, {}};
}

OpenResult WebFileSystem::openWrite(std::string_view path) {
  Resolved resolved;
  int fd = -1;
  if (node_) {
    if (!rootFailure_.ok()) return refused<OpenResult>(rootFailure_);
    resolved.path = readPath(path);
    fd = node_->openBeneath(walkPath(path), NodeFiles::Purpose::write);
    if (fd < 0) {
      return refused<OpenResult>(openRefusal(walkRefusal(-fd), -fd, AT_FDCWD, resolved.path));
    }
  } else {
    resolved = resolve(path);
    if (!resolved.status.ok()) return refused<OpenResult>(resolved.status);
    fd = ::open(resolved.path.c_str(), O_WRONLY | O_NOFOLLOW);
    if (fd < 0) return refused<OpenResult>(openFailure(resolved.path, errno));
  }
  struct stat st {};
  FileStatus status = identityOf(fd, st);
  Open file;
  file.fd = fd;
  file.writable = true;
  file.path = resolved.path;
  file.identity = {st.st_dev, st.st_ino};
  // Names whose data is reached by other ways too, which may lead outside the root.
  if (status.ok() && S_ISREG(st.st_mode) && st.st_nlink > 1) {
    status = {FileFailure::accessDenied, reasons::kOtherNames};
  }
  if (status.ok() && S_ISBLK(st.st_mode)) {
    status = {FileFailure::accessDenied, reasons::kBlockDevice};
  }
  // One writer at a time, in every sense: not the file a standard stream is redirected to,
  // not a file this run has read, not a file another writer of the program's holds.
  constexpr std::string_view kStandardReasons[] = {
      reasons::kStandardInput, reasons::kStandardOutput, reasons::kStandardError};
  for (const int stream : {1, 2, 0}) {
    if (status.ok() && !S_ISCHR(st.st_mode) && standardFiles_[stream] == file.identity) {
      status = {FileFailure::locked, kStandardReasons[stream]};
    }
  }
  if (status.ok() && S_ISREG(st.st_mode) && read_->count(file.identity) != 0) {
    status = {FileFailure::locked, reasons::kReadByThisRun};
  }
  for (const Open& other : handles_) {
    if (status.ok() && other.fd >= 0 && other.writable && other.identity == file.identity) {
      status = {FileFailure::locked, reasons::kLocked};
    }
  }
  if (status.ok() && pageFiles_ != nullptr && S_ISREG(st.st_mode)) {
    file.pageFile = pageFiles_->take();
    if (file.pageFile < 0) status = {FileFailure::noFreeHandle, kNoPageFile};
    handedOver_.erase(file.identity);
    // What the file holds now stays, as in a file opened without cutting it.
    std::string there(static_cast<std::size_t>(st.st_size), '\0');
    std::uint64_t size = 0;
    if (status.ok() && !there.empty()) {
      const int in = ::open(resolved.path.c_str(), O_RDONLY);
      const ssize_t n = in >= 0 ? ::read(in, there.data(), there.size()) : -1;
      if (in >= 0) ::close(in);
      if (n > 0) {
        const TransferResult copied =
            pageFiles_->write(file.pageFile, 0, there.data(), static_cast<std::size_t>(n));
        status = {copied.failure, copied.reason};
        size = copied.count;
      }
    }
    if (status.ok())
      file.writes = std::make_unique<PageFileWrites>(*pageFiles_, file.pageFile, size);
  }
  // The download is named as the program named the file.
  const std::size_t slash = path.rfind('/');
  file.name = hostText(path.substr(slash == std::string_view::npos ? 0 : slash + 1));
  if (!status.ok()) {
    ::close(fd);
    return refused<OpenResult>(status);
  }
  return {keep(std::move(file)), FileFailure::none, {}};
}

FileStatus WebFileSystem::create(std::string_view path) {
  if (node_) {
    if (!rootFailure_.ok()) return rootFailure_;
    // Never through a link: an existing entry, a link included, is not made anew.
    const std::string host = walkPath(path);
    const int fd = node_->openBeneath(host, NodeFiles::Purpose::create);
    if (fd >= 0) {
      ::close(fd);
      return {};
    }
    if (-fd != EEXIST) return openRefusal(walkRefusal(-fd), -fd, AT_FDCWD, readPath(path));
    // Made meanwhile by someone else: there now, as asked, unless it is a link to nothing.
    const int there = node_->openBeneath(host, NodeFiles::Purpose::place);
    if (there >= 0) return {};
    if (-there == ENOENT) return {FileFailure::accessDenied, reasons::kLinkToNothing};
    return walkRefusal(-there);
  }
  const Resolved resolved = resolve(path);
  if (!resolved.status.ok()) return resolved.status;
  const int fd = ::open(resolved.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  if (fd < 0) {
    // An entry already there is left alone.
    if (errno == EEXIST) return {};
    return openFailure(resolved.path, errno);
  }
  ::close(fd);
  return {};
}

TransferResult WebFileSystem::read(FileHandle handle, char* buffer, std::size_t size) {
  Open* file = find(handle);
  // A handle serves one direction: reading through one opened for writing is refused like an
  // unknown handle, and write() does the reverse.
  if (file == nullptr || file->writable) return refused<TransferResult>(statusFromErrno(EBADF));
  for (;;) {
    const ssize_t n = ::read(file->fd, buffer, size);
    // The count may be less than was asked for, and zero means the end of the file.
    if (n >= 0) return {static_cast<std::size_t>(n), FileFailure::none, {}};
    if (errno == EINTR) continue;
    return refused<TransferResult>(lastError());
  }
}

TransferResult WebFileSystem::write(FileHandle handle, const char* bytes, std::size_t size) {
  Open* file = find(handle);
  if (file == nullptr || !file->writable) return refused<TransferResult>(statusFromErrno(EBADF));
  if (file->writes) return file->writes->write(bytes, size);
  if (NodeFileWrites* writes = gathered(*file)) return writes->write(bytes, size);
  if (!node_) return writeDescriptorFully(file->fd, bytes, size);
  // A FIFO or device under Node is written without waits: its reader gets a moment whenever it
  // is full. Once a stop request has come, a reader that takes nothing gets a grace, and then
  // the rest is given up, so that it cannot hold up the end.
  std::size_t stored = 0;
  int graceLeft = kReaderGraceMs;
  for (;;) {
    errno = 0;
    const TransferResult put = writeDescriptorFully(file->fd, bytes + stored, size - stored);
    stored += put.count;
    if (put.failure == FileFailure::none || errno != EAGAIN) {
      return {stored, put.failure, put.reason};
    }
    if (put.count > 0) graceLeft = kReaderGraceMs;
    if (node_->stopRequested() && graceLeft-- <= 0) {
      return {stored, FileFailure::deviceError, reasons::kNotTakenBeforeStop};
    }
    node_->pause();
  }
}

NodeFileWrites* WebFileSystem::gathered(Open& file) {
  if (!file.gatherTried && room_) {
    file.gatherTried = true;
    file.gathered = NodeFileWrites::start(file.fd, file.path, *room_, NodeFileWrites::Settings{});
  }
  return file.gathered.get();
}

FileStatus WebFileSystem::retire(Open& file) {
  FileStatus status;
  if (file.gathered) status = file.gathered->flush();
  file.gathered.reset();
  file.gatherTried = false;
  return status;
}

void WebFileSystem::flushAll() {
  for (Open& file : handles_) {
    if (file.gathered) file.gathered->flush();
  }
}

FileStatus WebFileSystem::truncate(FileHandle handle) {
  Open* file = find(handle);
  if (file == nullptr || !file->writable) return statusFromErrno(EBADF);
  if (file->writes) return file->writes->cut();
  // What is held goes out before the cut, and the writes after it are gathered afresh.
  if (const FileStatus held = retire(*file); !held.ok()) return held;
  return ::ftruncate(file->fd, 0) == 0 ? FileStatus{} : lastError();
}

void WebFileSystem::close(FileHandle handle) {
  Open* file = find(handle);
  if (file == nullptr) return;
  retire(*file);
  if (file->writes) {
    // The bytes are in the page's file now; the one in memory stays empty.
    const std::uint64_t size = file->writes->finish();
    ::ftruncate(file->fd, 0);
    handedOver_.insert(file->identity);
    pageFiles_->handOver(file->pageFile, file->name, size);
  }
  ::close(file->fd);
  *file = Open{};
}

FileStatus WebFileSystem::flush(FileHandle handle) {
  Open* file = find(handle);
  if (file == nullptr) return {};
  if (file->gathered) return file->gathered->flush();
  return file->writes ? file->writes->flush() : FileStatus{};
}

// Pipes and sockets count too, as streams without a fixed size; a handle that is not open gives
// false.
bool WebFileSystem::isCharacterDevice(FileHandle handle) {
  Open* file = find(handle);
  if (file == nullptr) return false;
  struct stat st {};
  return ::fstat(file->fd, &st) == 0 &&
         (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

}  // namespace platform
