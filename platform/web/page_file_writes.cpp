#include "platform/web/page_file_writes.h"

#include <algorithm>

namespace platform {

PageFileWrites::PageFileWrites(PageFiles& files, int file, std::uint64_t size,
                               const Settings& settings)
    : files_(files), file_(file), settings_(settings), size_(size) {
  held_.reserve(settings_.batchBytes);
}

TransferResult PageFileWrites::write(const char* bytes, std::size_t size) {
  const std::size_t batch = settings_.batchBytes;
  if (!direct_) {
    // A full batch, or a write that does not follow what is held: what is held goes first.
    const bool follows = held_.empty() || heldAt_ + held_.size() == position_;
    if (!follows || held_.size() + size > batch) {
      if (const FileStatus stored = writeHeld(); !stored.ok()) {
        return {0, stored.failure, stored.reason};
      }
    }
    // Held where the storage has room for it and for what is held, with a batch to spare.
    if (!direct_ && size <= batch && held_.size() + size + batch <= files_.room()) {
      if (held_.empty()) heldAt_ = position_;
      held_.append(bytes, size);
      heldEnds_.push_back(held_.size());
      position_ += size;
      size_ = std::max(size_, position_);
      return {size, FileFailure::none, {}};
    }
    direct_ = true;
  }
  if (const FileStatus stored = writeHeld(); !stored.ok()) {
    return {0, stored.failure, stored.reason};
  }
  const TransferResult put = files_.write(file_, position_, bytes, size);
  position_ += put.count;
  size_ = std::max(size_, position_);
  return put;
}

FileStatus PageFileWrites::writeHeld() {
  if (held_.empty()) return {};
  const TransferResult put = files_.write(file_, heldAt_, held_.data(), held_.size());
  if (put.failure == FileFailure::none) {
    held_.clear();
    heldEnds_.clear();
    return {};
  }
  // The batch did not fit after all: its writes one at a time, up to the first that fails.
  direct_ = true;
  std::size_t start = 0;
  for (const std::size_t end : heldEnds_) {
    const TransferResult one =
        files_.write(file_, heldAt_ + start, held_.data() + start, end - start);
    if (one.failure != FileFailure::none) {
      // The file ends with the whole writes stored; the rest of the batch is gone.
      size_ = heldAt_ + start;
      position_ = size_;
      held_.clear();
      heldEnds_.clear();
      return {one.failure, one.reason};
    }
    start = end;
  }
  held_.clear();
  heldEnds_.clear();
  return {};
}

FileStatus PageFileWrites::cut() {
  held_.clear();
  heldEnds_.clear();
  const FileStatus cut = files_.resize(file_, 0);
  if (!cut.ok()) return cut;
  size_ = 0;
  return {};
}

FileStatus PageFileWrites::flush() { return writeHeld(); }

std::uint64_t PageFileWrites::finish() {
  writeHeld();
  return size_;
}

}  // namespace platform
