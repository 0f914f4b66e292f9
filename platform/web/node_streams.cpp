#include "platform/web/node_streams.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/terminal/diagnostic_text.h"
#include "platform/web/node_files.h"
#include "platform/web/web_errors.h"

namespace platform {

namespace {

// How long the reader of a pipe that takes nothing may hold up the end once a stop request has
// come (in pauses of a millisecond): a twentieth of a second, as on the native host.
constexpr int kReaderGraceMs = 50;

}  // namespace

NodeStreams::NodeStreams(bool discarded)
    : discarded_(discarded),
      ownOutput_(nodeOwnOutput()),
      out_(kBlock, [this](std::string_view bytes) {
        if (beforeOutput_) beforeOutput_();
        return writeOut(bytes);
      }) {}

NodeStreams::~NodeStreams() {
  flush();
  if (ownOutput_ >= 0) nodeClose(ownOutput_);
}

bool NodeStreams::writeOwn(std::string_view bytes) {
  int graceLeft = kReaderGraceMs;
  while (!bytes.empty()) {
    const int n = nodeWrite(ownOutput_, bytes.data(), static_cast<int>(bytes.size()));
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      graceLeft = kReaderGraceMs;
      continue;
    }
    if (n == -EAGAIN) {
      // The rest given up after a stop request is no failure of the output: the run ends by
      // the stop.
      if (nodeStopRequest() != 0 && graceLeft-- <= 0) return false;
      nodePause(1);
      continue;
    }
    if (n == -EINTR) continue;
    if (n == -EPIPE) {
      readerGone_ = true;
      return false;
    }
    outputFailure_ = errnoWords(n < 0 ? -n : EIO);
    return false;
  }
  return true;
}

bool NodeStreams::writeOut(std::string_view bytes) {
  if (ownOutput_ >= 0) return writeOwn(bytes);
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
  // Puts a pending prompt out before the read can block.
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
