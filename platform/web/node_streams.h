#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/streams.h"

namespace platform {

// Standard input, output and error of the program under Node (the web build's piped form):
// always redirected, since the console of the web host is the page. Output is kept in a block
// and written out when it is full, before every read of input, before each diagnostic and at
// the end; a standard output that refuses a write drops further output and keeps the refusal
// as its failure. Diagnostics are code page 437 like the rest of the program's text and go to
// standard error in UTF-8.
class NodeStreams : public Streams {
 public:
  NodeStreams();
  ~NodeStreams() override;
  NodeStreams(const NodeStreams&) = delete;
  NodeStreams& operator=(const NodeStreams&) = delete;

  bool inputIsConsole() const override { return false; }
  bool outputIsConsole() const override { return false; }
  void write(std::string_view bytes) override;
  void flush() override;
  std::string_view outputFailure() const override { return outputFailure_; }
  std::optional<std::uint8_t> readByte() override;
  bool inputBuffered() const override { return inPos_ < inLen_; }
  void writeDiagnostic(std::string_view line) override;

 private:
  void writeOut(const char* data, std::size_t size);

  static constexpr std::size_t kBlock = 64 * 1024;
  std::unique_ptr<char[]> out_;
  std::size_t outSize_ = 0;
  bool outputBroken_ = false;
  std::string_view outputFailure_;
  bool inputEnded_ = false;
  char in_[4096] = {};
  std::size_t inPos_ = 0;
  std::size_t inLen_ = 0;
};

}  // namespace platform
