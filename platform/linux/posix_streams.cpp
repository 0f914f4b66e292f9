#include "platform/linux/posix_streams.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Writes all of `data` to fd; false when the descriptor refuses it.
bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

PosixStreams::PosixStreams(int wakeFd)
    : wakeFd_(wakeFd),
      inputConsole_(::isatty(0) == 1),
      outputConsole_(::isatty(1) == 1),
      out_(std::make_unique_for_overwrite<Block>()) {}

PosixStreams::~PosixStreams() { flush(); }

void PosixStreams::write(std::string_view bytes) {
  if (outputBroken_) return;
  if (outSize_ + bytes.size() > kBlock) {
    flush();
    if (bytes.size() >= kBlock) {
      if (!writeAll(1, bytes.data(), bytes.size())) outputBroken_ = true;
      return;
    }
  }
  std::memcpy(out_->bytes + outSize_, bytes.data(), bytes.size());
  outSize_ += bytes.size();
}

void PosixStreams::flush() {
  // Also with nothing to write: a flush comes before every wait for input.
  if (beforeOutput_) beforeOutput_();
  if (outSize_ != 0 && !outputBroken_) {
    if (!writeAll(1, out_->bytes, outSize_)) outputBroken_ = true;
  }
  outSize_ = 0;
}

std::optional<std::uint8_t> PosixStreams::readByte() {
  if (inPos_ < inLen_) return static_cast<std::uint8_t>(in_[inPos_++]);
  if (inputEnded_) return std::nullopt;
  flush();
  for (;;) {
    pollfd fds[2] = {{0, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const int ready = ::poll(fds, wakeFd_ >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno != EINTR) {
      inputEnded_ = true;
      return std::nullopt;
    }
    if (wakeFd_ >= 0 && (fds[1].revents & POLLIN) != 0) return std::nullopt;
    if (ready <= 0) continue;
    const ssize_t n = ::read(0, in_, sizeof in_);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      inputEnded_ = true;
      return std::nullopt;
    }
    inLen_ = static_cast<std::size_t>(n);
    inPos_ = 1;
    return static_cast<std::uint8_t>(in_[0]);
  }
}

void PosixStreams::writeDiagnostic(std::string_view line) {
  if (beforeOutput_) beforeOutput_();
  std::string text(line);
  text += '\n';
  writeAll(2, text.data(), text.size());
}

}  // namespace platform
