#include "platform/web/node_streams.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/terminal/diagnostic_text.h"
#include "platform/web/web_errors.h"

namespace platform {

NodeStreams::NodeStreams(bool discarded)
    : discarded_(discarded), out_(kBlock, [this](std::string_view bytes) {
        if (beforeOutput_) beforeOutput_();
        return writeOut(bytes);
      }) {}

NodeStreams::~NodeStreams() { flush(); }

bool NodeStreams::writeOut(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(1, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) {
      readerGone_ = true;
      return false;
    }
    if (n <= 0) {
      outputFailure_ = errnoWords(n < 0 && errno != 0 ? errno : EIO);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void NodeStreams::write(std::string_view bytes) { out_.write(bytes); }

void NodeStreams::flush() {
  if (out_.empty() && beforeOutput_) beforeOutput_();
  out_.flush();
}

std::optional<std::uint8_t> NodeStreams::readByte() {
  flush();
  const int c = std::getchar();
  if (c == EOF) return std::nullopt;
  return static_cast<std::uint8_t>(c);
}

void NodeStreams::writeDiagnostic(std::string_view line) {
  if (beforeOutput_) beforeOutput_();
  // Node's text is UTF-8, which has every glyph.
  const std::string text = hostDiagnostic(line, GlyphSet()) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace platform
