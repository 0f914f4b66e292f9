#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "platform/output_block.h"
#include "platform/streams.h"

namespace platform {

// Standard input, output and error of the program under Node (the web build's piped form):
// always redirected, since the console of the web host is the page. Output is gathered in a
// large block (OutputBlock) and written out when it is full, before every read of input and at
// the end, as the native host writes it: each of Node's writes costs about as much for a few
// bytes as for a block. A standard output that refuses a write drops further output and keeps
// the refusal as its failure, except a reader that has gone (readerGone(), a stop request of
// its own: see the web host's interrupts). Input is read through the C library's buffered
// stream.
// Diagnostics are code page 437 like the rest of the program's text and go to standard error in
// UTF-8.
class NodeStreams : public Streams {
 public:
  // `discarded`: standard output is the null device (see Streams::outputDiscarded).
  explicit NodeStreams(bool discarded = false);
  ~NodeStreams() override;
  NodeStreams(const NodeStreams&) = delete;
  NodeStreams& operator=(const NodeStreams&) = delete;

  bool inputIsConsole() const override { return false; }
  bool outputIsConsole() const override { return false; }
  void write(std::string_view bytes) override;
  void flush() override;
  char* outputRoom(std::size_t size) override { return out_.room(size); }
  void commitOutput(std::size_t size) override { out_.commit(size); }
  bool outputDiscarded() const override { return discarded_; }
  std::string_view outputFailure() const override { return outputFailure_; }
  std::optional<std::uint8_t> readByte() override;
  // The C library keeps what it has read ahead to itself: a byte is never known to be at hand.
  bool inputBuffered() const override { return false; }
  void writeDiagnostic(std::string_view line) override;
  // A routine run before each write to standard output and at every flush: the files hand
  // over what they hold back there, so that the file has the lines before the screen text.
  void beforeOutput(std::function<void()> routine) { beforeOutput_ = std::move(routine); }

  // Whether the reader of standard output (a pipe) has gone.
  bool readerGone() const { return readerGone_; }

 private:
  // Writes all of `bytes` to standard output; false, with the refusal kept, when it refuses.
  bool writeOut(std::string_view bytes);
  // The same through the pipe's own description: while the reader takes nothing the writes
  // wait in steps of a millisecond, and once a stop request has come the reader gets a grace,
  // after which the rest is dropped.
  bool writeOwn(std::string_view bytes);

  // As the native host's block.
  static constexpr std::size_t kBlock = 512 * 1024;
  bool discarded_;
  int ownOutput_;  // a pipe's own description (Node's descriptor), or -1
  std::function<void()> beforeOutput_;
  OutputBlock out_;
  std::string_view outputFailure_;
  bool readerGone_ = false;
};

}  // namespace platform
