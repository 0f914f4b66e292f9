#include "platform/web/node_file_writes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/web/web_errors.h"

namespace platform {

namespace {

// The unit of the file service's writes.
constexpr std::size_t kUnit = 512;

}  // namespace

TransferResult writeDescriptorFully(int fd, const char* bytes, std::size_t size,
                                    FileWriteCall write) {
  std::size_t stored = 0;
  while (stored < size) {
    const ssize_t n = write(fd, bytes + stored, size - stored);
    if (n > 0) {
      stored += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const FileStatus why = n < 0 ? statusFromErrno(errno) : FileStatus{FileFailure::noRoom, {}};
    return {stored, why.failure, why.reason};
  }
  return {stored, FileFailure::none, {}};
}

std::unique_ptr<NodeFileWrites> NodeFileWrites::start(int fd, const std::string& path,
                                                      const FileRoom& room,
                                                      const Settings& settings) {
  struct stat st {};
  if (!room.freeBytes || !room.sizeLimit || settings.batchBytes == 0) return nullptr;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  const int status = ::fcntl(fd, F_GETFL);
  // Appends land wherever the end is when they are made, which others may move.
  if (status < 0 || (status & O_APPEND) != 0) return nullptr;
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  if (position < 0 || position != st.st_size) return nullptr;
  const std::optional<std::uint64_t> limit = room.sizeLimit();
  if (!limit) return nullptr;
  return std::unique_ptr<NodeFileWrites>(
      new NodeFileWrites(fd, path, room, settings, static_cast<std::uint64_t>(position), *limit));
}

NodeFileWrites::NodeFileWrites(int fd, std::string path, const FileRoom& room,
                               const Settings& settings, std::uint64_t position, std::uint64_t cap)
    : fd_(fd),
      path_(std::move(path)),
      room_(room),
      settings_(settings),
      stored_(position),
      end_(position),
      cap_(cap),
      block_(settings.batchBytes, [this](std::string_view batch) { return writeBatch(batch); }) {
  ends_.reserve(settings.batchBytes / kUnit + 1);
}

TransferResult NodeFileWrites::write(const char* bytes, std::size_t size) {
  if (!direct_) {
    if (size <= settings_.batchBytes && roomFor(size)) {
      if (heldBytes() + size > settings_.batchBytes) {
        if (const FileStatus sent = flush(); !sent.ok()) return {0, sent.failure, sent.reason};
      }
      block_.write({bytes, size});
      end_ += size;
      ends_.push_back(static_cast<std::uint32_t>(end_ - stored_));
      return {size, FileFailure::none, {}};
    }
    // From here on every write goes to the file at once, after what is held.
    direct_ = true;
    if (const FileStatus sent = flush(); !sent.ok()) return {0, sent.failure, sent.reason};
  }
  const TransferResult put = writeDescriptorFully(fd_, bytes, size, settings_.write);
  stored_ += put.count;
  end_ = stored_;
  return put;
}

bool NodeFileWrites::roomFor(std::size_t size) {
  if (end_ + size > cap_) return false;
  if (free_ >= size) {
    free_ -= size;
    return true;
  }
  // The host is asked again: what it has free does not count what is held yet.
  const std::optional<std::uint64_t> free = room_.freeBytes(path_);
  const std::uint64_t wanted = settings_.spareBytes + heldBytes() + size;
  if (!free || *free < wanted) return false;
  free_ = *free - wanted;
  return true;
}

FileStatus NodeFileWrites::flush() {
  if (heldBytes() == 0) return {};
  block_.flush();
  const FileStatus failure = failure_;
  failure_ = {};
  return failure;
}

bool NodeFileWrites::writeBatch(std::string_view batch) {
  const TransferResult put = writeDescriptorFully(fd_, batch.data(), batch.size(), settings_.write);
  if (put.failure == FileFailure::none) {
    stored_ = end_;
    ends_.clear();
    return true;
  }
  // The batch did not fit after all: back to where it began, and its writes one at a time, up
  // to the first that fails, which keeps what it stored as such a write does. The rest of the
  // batch is gone.
  direct_ = true;
  const auto start = static_cast<off_t>(stored_);
  if (put.count > 0 && (::ftruncate(fd_, start) != 0 || ::lseek(fd_, start, SEEK_SET) != start)) {
    // Where that cannot be done, the file keeps what the batch stored.
    stored_ += put.count;
    failure_ = {put.failure, put.reason};
  } else {
    std::size_t from = 0;
    for (const std::uint32_t to : ends_) {
      const TransferResult one =
          writeDescriptorFully(fd_, batch.data() + from, to - from, settings_.write);
      stored_ += one.count;
      if (one.failure != FileFailure::none) {
        failure_ = {one.failure, one.reason};
        break;
      }
      from = to;
    }
  }
  end_ = stored_;
  ends_.clear();
  return false;
}

}  // namespace platform
