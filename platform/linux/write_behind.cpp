#include "platform/linux/write_behind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/linux/descriptor_writer.h"
#include "platform/linux/host_reason.h"
#include "platform/linux/linux_file_system.h"
#include "platform/posix/errno_failure.h"

namespace platform {

namespace {

// The unit of the file service's writes.
constexpr std::size_t kUnit = 512;

}  // namespace

std::unique_ptr<WriteBehind> WriteBehind::start(int fd, const Settings& settings) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || (status & O_ACCMODE) == O_RDONLY) return nullptr;
  // Appends land at the end whatever the position says.
  const off_t position = (status & O_APPEND) != 0 ? st.st_size : ::lseek(fd, 0, SEEK_CUR);
  // Over existing data a write may need room of its own on some file systems (copy on
  // write), which no reservation promises.
  if (position < 0 || position != st.st_size) return nullptr;
  if (settings.batchBytes == 0) return nullptr;
  std::optional<SpaceReservation> reservation =
      SpaceReservation::start(fd, position, {settings.stepBytes, settings.spareBytes});
  if (!reservation) return nullptr;
  return std::unique_ptr<WriteBehind>(new WriteBehind(fd, settings, position, *reservation));
}

WriteBehind::WriteBehind(int fd, const Settings& settings, off_t position,
                         const SpaceReservation& reservation)
    : fd_(fd),
      settings_(settings),
      written_(position),
      reservation_(reservation),
      pages_(new Page[(settings.batchBytes + sizeof(Page) - 1) / sizeof(Page)]),
      batch_(pages_[0].bytes) {
  ends_.reserve(settings.batchBytes / kUnit + 1);
}

WriteBehind::~WriteBehind() = default;

std::optional<TransferResult> WriteBehind::write(const char* bytes, std::size_t size) {
  if (!direct_) {
    const off_t end = written_ + static_cast<off_t>(held_ + size);
    if (size <= settings_.batchBytes && reservation_.cover(end)) {
      if (held_ + size > settings_.batchBytes) {
        if (const FileStatus stored = writeHeld(); !stored.ok()) {
          return TransferResult{0, stored.failure, stored.reason};
        }
      }
      std::memcpy(batch_ + held_, bytes, size);
      held_ += size;
      ends_.push_back(static_cast<std::uint32_t>(held_));
      return TransferResult{size, FileFailure::none, {}};
    }
    // From here on every write goes directly, after what is held.
    direct_ = true;
    const FileStatus stored = writeHeld();
    reservation_.release();
    if (!stored.ok()) return TransferResult{0, stored.failure, stored.reason};
    return std::nullopt;
  }
  if (held_ > 0) {
    if (const FileStatus stored = writeHeld(); !stored.ok()) {
      return TransferResult{0, stored.failure, stored.reason};
    }
  }
  return std::nullopt;
}

FileStatus WriteBehind::flush() { return held_ > 0 ? writeHeld() : FileStatus{}; }

FileStatus WriteBehind::writeHeld() {
  // A disk file: its writes never wait, and one that stores nothing has no room.
  const WriteOutcome outcome =
      writeDescriptor(fd_, {batch_, held_}, {}, WriteRule{.storedNothing = ENOSPC});
  const std::size_t stored = outcome.written;
  FileStatus failure;
  if (outcome.error != 0) failure = {failureFromErrno(outcome.error), hostReason(outcome.error)};
  if (failure.ok()) {
    written_ += static_cast<off_t>(held_);
    held_ = 0;
    ends_.clear();
    return {};
  }
  // The file keeps the whole writes that were stored; a torn one is cut off again, and it and
  // the writes after it stay held. The file is written directly from here on.
  direct_ = true;
  const auto whole = std::upper_bound(ends_.begin(), ends_.end(), stored);
  std::size_t kept = whole == ends_.begin() ? 0 : *(whole - 1);
  if (stored > kept) {
    const off_t end = written_ + static_cast<off_t>(kept);
    // Where the torn part cannot be taken back, the file keeps it and the rest of that write
    // stays held, so that nothing is written twice.
    if (::ftruncate(fd_, end) != 0 || ::lseek(fd_, end, SEEK_SET) != end) kept = stored;
  }
  written_ += static_cast<off_t>(kept);
  std::memmove(batch_, batch_ + kept, held_ - kept);
  held_ -= kept;
  ends_.erase(ends_.begin(), std::upper_bound(ends_.begin(), ends_.end(), kept));
  for (std::uint32_t& e : ends_) e -= static_cast<std::uint32_t>(kept);
  return failure;
}

void WriteBehind::finish() {
  flush();
  reservation_.release();
}

}  // namespace platform
