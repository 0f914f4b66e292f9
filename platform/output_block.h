#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

namespace platform {

// Output gathered into one block of memory and handed to the host a block at a time: bytes are
// copied into the block while they fit; when they do not, what is gathered goes out first, and
// bytes of a block's size or more then go straight through instead of being copied. The host's
// write is the callback (`Sink`), which says whether the output goes on: once it refuses, the
// output has ended, and whatever is gathered or written later is dropped.
//
// The block's memory is touched only as far as it is filled, so a short run does not pay for a
// large block; it is aligned to a cache line, from where the host's copies run fastest.
class OutputBlock {
 public:
  // Writes all of `bytes` out; false when the output cannot go on.
  using Sink = std::function<bool(std::string_view bytes)>;

  OutputBlock(std::size_t capacity, Sink sink);

  void write(std::string_view bytes) {
    if (bytes.size() <= capacity_ - size_) {
      std::memcpy(data_ + size_, bytes.data(), bytes.size());
      size_ += bytes.size();
      return;
    }
    writeBeyond(bytes);
  }
  // Room for `size` bytes at the end of what is gathered (what is there goes out first where
  // they do not fit), for the caller to fill and then take with commit(), as write() would take
  // them; nullptr for more than a block, or once the output has ended.
  char* room(std::size_t size) {
    if (size <= capacity_ - size_) return data_ + size_;
    return roomBeyond(size);
  }
  // Takes the first `size` bytes of the room that room() gave.
  void commit(std::size_t size) { size_ += size; }
  // Hands what is gathered to the sink (nothing when nothing is).
  void flush();

  bool empty() const { return size_ == 0 || ended_; }
  // Whether the sink has refused: everything since has been dropped.
  bool ended() const { return ended_; }
  std::size_t capacity() const { return capacity_; }

 private:
  struct alignas(64) Line {
    char bytes[64];
  };
  // Bytes that do not fit in what is left of the block.
  void writeBeyond(std::string_view bytes);
  char* roomBeyond(std::size_t size);
  void end();

  Sink sink_;
  std::size_t capacity_;
  std::size_t size_ = 0;
  bool ended_ = false;
  std::unique_ptr<Line[]> lines_;
  char* data_;  // the lines end to end
};

}  // namespace platform
