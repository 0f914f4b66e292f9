#include "platform/linux/posix_streams.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/host_reason.h"
#include "platform/linux/host_text.h"

namespace platform {

namespace {

// Writes all of `data` to fd; the errno of a refusal, or 0.
int writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

bool readable(int fd) {
  if (fd < 0) return false;
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, 0) == 1;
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
      writeOut(bytes.data(), bytes.size());
      return;
    }
  }
  std::memcpy(out_->bytes + outSize_, bytes.data(), bytes.size());
  outSize_ += bytes.size();
}

void PosixStreams::flush() {
  if (outSize_ != 0 && !outputBroken_) writeOut(out_->bytes, outSize_);
  outSize_ = 0;
}

void PosixStreams::writeOut(const char* data, std::size_t size) {
  const int error = writeAll(1, data, size);
  if (error == 0) return;
  outputBroken_ = true;
  // A reader that has gone is a stop request of its own (SIGPIPE); only where that signal was
  // ignored does the broken pipe count as lost output.
  if (error == EPIPE && readable(wakeFd_)) return;
  outputFailure_ = hostReason(error);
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
  std::string text = hostText(line);
  text += '\n';
  writeAll(2, text.data(), text.size());
}

}  // namespace platform
