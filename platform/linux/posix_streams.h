#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/linux/space_reservation.h"
#include "platform/linux/wake_descriptor.h"
#include "platform/output_block.h"
#include "platform/streams.h"
#include "platform/terminal/glyph_set.h"

namespace platform {

// Standard input, output and error of the process. Output is kept in a large buffer and
// written in big blocks (to a disk file into space reserved ahead, where it can be); a pipe's
// reader gets a short time to take what is left once a stop request has come, and then the
// rest is dropped. A standard output that can no longer be written drops further output; the
// refusal is kept as the output's failure (a full disk, a file-size limit, an I/O error),
// except a broken pipe while a stop request is pending (SIGPIPE, which ends the run anyway).
// Diagnostics are code page 437 like the rest of the program's text and go to standard error
// in UTF-8, their control bytes as glyphs of the locale's set (see hostDiagnostic). A routine
// set with beforeOutput() runs at every flush (which comes before every wait for input) and
// before each write to standard output or error: the files store what they hold back there, so
// that the host gets the screen text and the files in the order they were made.
class PosixStreams : public Streams {
 public:
  // `wake`: what ends a wait for input or for the reader of standard output (a stop request).
  // `reserveAhead`: standard output to a disk file, written from the end of its data, gets
  // its space reserved ahead of the writes (SpaceReservation), which the kernel then fills at
  // less cost; what was not used is given back at the end.
  explicit PosixStreams(WakeDescriptor wake, bool reserveAhead = false);
  ~PosixStreams() override;
  PosixStreams(const PosixStreams&) = delete;
  PosixStreams& operator=(const PosixStreams&) = delete;

  bool inputIsConsole() const override { return inputConsole_; }
  bool outputIsConsole() const override { return outputConsole_; }
  void write(std::string_view bytes) override;
  void flush() override;
  char* outputRoom(std::size_t size) override { return out_.room(size); }
  void commitOutput(std::size_t size) override { out_.commit(size); }
  // The null device, known by its device number (whatever name it was opened by).
  bool outputDiscarded() const override { return outputDiscarded_; }
  std::string_view outputFailure() const override { return outputFailure_; }
  std::optional<std::uint8_t> readByte() override;
  bool inputBuffered() const override { return inPos_ < inLen_; }
  void writeDiagnostic(std::string_view line) override;
  // In the set of `glyphs` (UTF-8 until one is given): each byte of 128 and above as its glyph,
  // or the glyph's stand-in where the set lacks it. The same set shows the control bytes of a
  // diagnostic.
  std::string outputText(std::string_view cp437) const override;
  void setTextGlyphs(const GlyphSet& glyphs) { textGlyphs_ = glyphs; }

  bool outputBroken() const { return outputBroken_; }
  void beforeOutput(std::function<void()> routine) { beforeOutput_ = std::move(routine); }

 private:
  // Writes all of `bytes` to standard output; on a refusal, or the rest given up after a stop
  // request, the output is broken from then on (false).
  bool writeOut(std::string_view bytes);
  // Has the space for the next `size` bytes reserved, or the reservation ended.
  void reserveFor(std::size_t size);
  // No more is reserved; what was and is not used is given back where the file still ends at
  // the program's text.
  void endReservation();

  // Larger writes cost the kernel less per byte of a disk file (measured: 512 KiB blocks take
  // 3 to 4 % off a run with its screen text to a file, against 256 KiB).
  static constexpr std::size_t kBlock = 512 * 1024;
  WakeDescriptor wake_;
  std::function<void()> beforeOutput_;
  GlyphSet textGlyphs_;
  int outFd_ = 1;  // standard output, or a description of its own for a pipe
  bool inputConsole_;
  bool outputConsole_;
  bool outputDiscarded_ = false;
  bool outputBroken_ = false;
  std::string_view outputFailure_;
  std::optional<SpaceReservation> reservation_;
  off_t outEnd_ = 0;  // where the next write to standard output lands, while space is reserved
  bool inputEnded_ = false;
  OutputBlock out_;
  char in_[4096] = {};
  std::size_t inPos_ = 0;
  std::size_t inLen_ = 0;
};

}  // namespace platform
