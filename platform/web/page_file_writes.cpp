#include "platform/web/page_file_writes.h"

#include <algorithm>
#include <cstring>

namespace platform {

PageFileWrites::PageFileWrites(PageFiles& files, int file, std::uint64_t size,
                               const Settings& settings)
    : files_(files),
      file_(file),
      settings_(settings),
      size_(size),
      held_(new char[settings.batchBytes]) {}

TransferResult PageFileWrites::write(const char* bytes, std::size_t size) {
  const std::size_t batch = settings_.batchBytes;
  if (!direct_) {
    // A full batch, or a write that does not follow what is held: what is held goes first.
    const bool follows = heldSize_ == 0 || heldAt_ + heldSize_ == position_;
    if (!follows || heldSize_ + size > batch) {
      if (const FileStatus stored = writeHeld(); !stored.ok()) {
        return {0, stored.failure, stored.reason};
      }
    }
    // Held where the storage has room for it and for what is held, with a batch to spare.
    if (!direct_ && size <= batch && heldSize_ + size + batch <= files_.room()) {
      if (heldSize_ == 0) heldAt_ = position_;
      std::memcpy(held_.get() + heldSize_, bytes, size);
      heldSize_ += size;
      heldEnds_.push_back(heldSize_);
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
  if (heldSize_ == 0) return {};
  const TransferResult put = files_.write(file_, heldAt_, held_.get(), heldSize_);
  if (put.failure == FileFailure::none) {
    heldSize_ = 0;
    heldEnds_.clear();
    return {};
  }
  // The batch did not fit after all: its writes one at a time, up to the first that fails.
  direct_ = true;
  std::size_t start = 0;
  for (const std::size_t end : heldEnds_) {
    const TransferResult one =
        files_.write(file_, heldAt_ + start, held_.get() + start, end - start);
    if (one.failure != FileFailure::none) {
      // The file ends with the whole writes stored; the rest of the batch is gone.
      size_ = heldAt_ + start;
      position_ = size_;
      heldSize_ = 0;
      heldEnds_.clear();
      return {one.failure, one.reason};
    }
    start = end;
  }
  heldSize_ = 0;
  heldEnds_.clear();
  return {};
}

FileStatus PageFileWrites::cut() {
  heldSize_ = 0;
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
