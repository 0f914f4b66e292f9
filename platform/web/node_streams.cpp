#include "platform/web/node_streams.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/host_text.h"
#include "platform/web/web_errors.h"

namespace platform {

namespace {

// Writes all of `data` to descriptor fd: 0, or the errno of the refusal.
int writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

NodeStreams::NodeStreams() : out_(std::make_unique<char[]>(kBlock)) {}

NodeStreams::~NodeStreams() { flush(); }

void NodeStreams::write(std::string_view bytes) {
  if (outputBroken_) return;
  if (outSize_ + bytes.size() > kBlock) {
    flush();
    if (bytes.size() >= kBlock) {
      writeOut(bytes.data(), bytes.size());
      return;
    }
  }
  std::memcpy(out_.get() + outSize_, bytes.data(), bytes.size());
  outSize_ += bytes.size();
}

void NodeStreams::flush() {
  if (outSize_ != 0 && !outputBroken_) writeOut(out_.get(), outSize_);
  outSize_ = 0;
}

void NodeStreams::writeOut(const char* data, std::size_t size) {
  const int error = writeAll(1, data, size);
  if (error == 0) return;
  outputBroken_ = true;
  outputFailure_ = errnoWords(error);
}

std::optional<std::uint8_t> NodeStreams::readByte() {
  if (inPos_ < inLen_) return static_cast<std::uint8_t>(in_[inPos_++]);
  if (inputEnded_) return std::nullopt;
  flush();
  for (;;) {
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

void NodeStreams::writeDiagnostic(std::string_view line) {
  std::string text = hostText(line);
  text += '\n';
  writeAll(2, text.data(), text.size());
}

}  // namespace platform
