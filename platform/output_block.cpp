#include "platform/output_block.h"

#include <cassert>

namespace platform {

OutputBlock::OutputBlock(std::size_t capacity, Sink sink)
    : sink_(std::move(sink)),
      capacity_(capacity),
      // Left uninitialised: the pages are touched only as they are filled.
      lines_(new Line[(capacity + sizeof(Line) - 1) / sizeof(Line)]),
      data_(lines_[0].bytes) {
  assert(capacity > 0);
}

void OutputBlock::writeBeyond(std::string_view bytes) {
  if (ended_) return;
  flush();
  if (ended_) return;
  if (bytes.size() >= capacity_) {
    if (!sink_(bytes)) end();
    return;
  }
  std::memcpy(data_, bytes.data(), bytes.size());
  size_ = bytes.size();
}

char* OutputBlock::roomBeyond(std::size_t size) {
  if (ended_) return nullptr;
  flush();
  if (ended_ || size > capacity_) return nullptr;
  return data_;
}

void OutputBlock::flush() {
  if (size_ == 0 || ended_) return;
  const std::string_view gathered(data_, size_);
  size_ = 0;
  if (!sink_(gathered)) end();
}

void OutputBlock::end() {
  ended_ = true;
  // Nothing fits any more: every write takes the way that drops it.
  size_ = capacity_;
}

}  // namespace platform
