/*
 * Carries the program's bytes through C stdio. The first refused write or flush latches
 * outputBroken_, after which write and flush do nothing; diagnostics go to stderr and ignore that
 * latch.
 */
#include "platform/web/node_streams.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/terminal/diagnostic_text.h"
#include "platform/web/web_errors.h"

namespace platform {

namespace {

// Large blocks cost Node's synchronous writes less per byte.
constexpr std::size_t kBlock = 64 * 1024;

}  // namespace

// setvbuf has to come before any other operation on stdout.
NodeStreams::NodeStreams() { std::setvbuf(stdout, nullptr, _IOFBF, kBlock); }

NodeStreams::~NodeStreams() { flush(); }

void NodeStreams::refused() {
  outputBroken_ = true;
  outputFailure_ = errnoWords(errno != 0 ? errno : EIO);
}

void NodeStreams::write(std::string_view bytes) {
  if (outputBroken_ || bytes.empty()) return;
  // Cleared so that refused() cannot report an errno left by an earlier call; if it stays 0, EIO
  // stands in.
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) refused();
}

void NodeStreams::flush() {
  if (outputBroken_) return;
  errno = 0;
  if (std::fflush(stdout) != 0) refused();
}

std::optional<std::uint8_t> NodeStreams::readByte() {
  // Puts a pending prompt out before the read can block.
  flush();
  const int c = std::getchar();
  if (c == EOF) return std::nullopt;
  return static_cast<std::uint8_t>(c);
}

void NodeStreams::writeDiagnostic(std::string_view line) {
  // Node's text is UTF-8, which has every glyph.
  const std::string text = hostDiagnostic(line, GlyphSet()) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace platform
