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

WriteBehind::Batch::Batch(std::size_t capacity)
    : pages(new Page[(capacity + sizeof(Page) - 1) / sizeof(Page)]), bytes(pages[0].bytes) {
  ends.reserve(capacity / kUnit + 1);
}

WriteBehind::WriteBehind(int fd, const Settings& settings, off_t position,
                         const SpaceReservation& reservation)
    : fd_(fd),
      settings_(settings),
      stored_(position),
      reservation_(reservation),
      filling_(settings.batchBytes) {}

WriteBehind::~WriteBehind() {
  // The writer thread may still be reading the batch on its way.
  if (onItsWay_ && settings_.writer != nullptr) settings_.writer->wait(ticket_);
}

std::optional<TransferResult> WriteBehind::write(const char* bytes, std::size_t size) {
  if (!direct_) {
    const off_t end = stored_ + static_cast<off_t>(sent_.held + filling_.held + size);
    if (size <= settings_.batchBytes && reservation_.cover(end)) {
      if (filling_.held + size > settings_.batchBytes) {
        if (const FileStatus sent = sendFilling(); !sent.ok()) {
          return TransferResult{0, sent.failure, sent.reason};
        }
      }
      std::memcpy(filling_.bytes + filling_.held, bytes, size);
      filling_.held += size;
      filling_.ends.push_back(static_cast<std::uint32_t>(filling_.held));
      return TransferResult{size, FileFailure::none, {}};
    }
    // From here on every write goes directly, after what is held.
    direct_ = true;
    const FileStatus stored = writeHeld();
    reservation_.release();
    if (!stored.ok()) return TransferResult{0, stored.failure, stored.reason};
    return std::nullopt;
  }
  if (heldBytes() > 0) {
    if (const FileStatus stored = writeHeld(); !stored.ok()) {
      return TransferResult{0, stored.failure, stored.reason};
    }
  }
  return std::nullopt;
}

FileStatus WriteBehind::flush() { return heldBytes() > 0 ? writeHeld() : FileStatus{}; }

FileStatus WriteBehind::sendFilling() {
  if (settings_.writer == nullptr) return writeBatch(filling_);
  if (const FileStatus before = collect(); !before.ok()) return before;
  if (!sent_.pages) sent_ = Batch(settings_.batchBytes);
  std::swap(filling_, sent_);
  ticket_ = settings_.writer->post(fd_, {sent_.bytes, sent_.held}, sentOutcome_);
  onItsWay_ = true;
  return {};
}

FileStatus WriteBehind::collect() {
  // Only a writer thread has batches on their way.
  if (!onItsWay_ || settings_.writer == nullptr) return {};
  onItsWay_ = false;
  settings_.writer->wait(ticket_);
  return settle(sent_, sentOutcome_);
}

void WriteBehind::handOver() {
  if (settings_.writer == nullptr || direct_) {
    flush();
    return;
  }
  // A failure stays held, for the next write or flush to report.
  if (filling_.held > 0) sendFilling();
}

FileStatus WriteBehind::writeHeld() {
  if (const FileStatus before = collect(); !before.ok()) return before;
  if (const FileStatus left = writeBatch(sent_); !left.ok()) return left;
  return writeBatch(filling_);
}

FileStatus WriteBehind::writeBatch(Batch& batch) {
  if (batch.held == 0) return {};
  // A disk file: its writes never wait, and one that stores nothing has no room.
  return settle(batch, writeDescriptor(fd_, {batch.bytes, batch.held}, {},
                                       WriteRule{.storedNothing = ENOSPC}));
}

FileStatus WriteBehind::settle(Batch& batch, const WriteOutcome& outcome) {
  const std::size_t stored = outcome.written;
  if (outcome.error == 0) {
    stored_ += static_cast<off_t>(batch.held);
    batch.held = 0;
    batch.ends.clear();
    return {};
  }
  const FileStatus failure{failureFromErrno(outcome.error), hostReason(outcome.error)};
  // The file keeps the whole writes that were stored; a torn one is cut off again, and it and
  // the writes after it stay held. The file is written directly from here on.
  direct_ = true;
  const auto whole = std::upper_bound(batch.ends.begin(), batch.ends.end(), stored);
  std::size_t kept = whole == batch.ends.begin() ? 0 : *(whole - 1);
  if (stored > kept) {
    const off_t end = stored_ + static_cast<off_t>(kept);
    // Where the torn part cannot be taken back, the file keeps it and the rest of that write
    // stays held, so that nothing is written twice.
    if (::ftruncate(fd_, end) != 0 || ::lseek(fd_, end, SEEK_SET) != end) kept = stored;
  }
  stored_ += static_cast<off_t>(kept);
  std::memmove(batch.bytes, batch.bytes + kept, batch.held - kept);
  batch.held -= kept;
  batch.ends.erase(batch.ends.begin(),
                   std::upper_bound(batch.ends.begin(), batch.ends.end(), kept));
  for (std::uint32_t& e : batch.ends) e -= static_cast<std::uint32_t>(kept);
  return failure;
}

void WriteBehind::finish() {
  flush();
  reservation_.release();
}

}  // namespace platform
