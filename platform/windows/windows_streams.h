#pragma once

#include <memory>
#include <optional>

#include "platform/output_block.h"
#include "platform/streams.h"
#include "platform/terminal/glyph_set.h"
#include "platform/windows/console_control.h"
#include "platform/windows/waiting_io.h"
#include "platform/windows/win32.h"

namespace platform {

// Standard input, output and error of a Windows process, byte for byte (no text-mode
// translation of line ends or of Ctrl-Z). A standard handle that is no console (GetConsoleMode
// fails on it) is redirected. Output is kept in a large buffer and written in big blocks. A
// standard output that can no longer be written drops further output, and the refusal is kept
// as the output's failure in Windows' words (a full disk, a device error); a reader that has
// gone (a pipe without a reader) is a stop request instead (brokenPipe), as SIGPIPE is on Linux.
// A missing handle reads as an empty input and takes output like the null device. Diagnostics
// are code page 437 like the rest of the program's text: a console gets them as its characters,
// a redirected standard error in UTF-8.
//
// A pipe or a device is read, and a pipe written, on a thread of its own, so that a stop
// request ends a wait for input at once, and a reader that stops reading gets a short grace
// once a stop request has come, after which the rest of the output is dropped. The thread may
// still wait in its read or write when the program ends.
class WindowsStreams : public Streams {
 public:
  explicit WindowsStreams(ConsoleControl& control);
  ~WindowsStreams() override;
  WindowsStreams(const WindowsStreams&) = delete;
  WindowsStreams& operator=(const WindowsStreams&) = delete;

  bool inputIsConsole() const override { return inputConsole_; }
  bool outputIsConsole() const override { return outputConsole_; }
  void write(std::string_view bytes) override;
  void flush() override;
  char* outputRoom(std::size_t size) override { return out_.room(size); }
  void commitOutput(std::size_t size) override { out_.commit(size); }
  std::string_view outputFailure() const override { return outputFailure_; }
  std::optional<std::uint8_t> readByte() override;
  bool inputBuffered() const override { return inPos_ < inLen_; }
  void writeDiagnostic(std::string_view line) override;
  // Each byte as the glyph the screen shows for it (printable ASCII as it is): in the console's
  // output code page when standard output is the console (an ASCII stand-in for a glyph the
  // code page has only as a control byte, or not at all), else in UTF-8.
  std::string outputText(std::string_view cp437) const override;

  // The console's handles, when standard input / output are the console (else nullptr).
  HANDLE consoleInput() const { return inputConsole_ ? input_ : nullptr; }
  HANDLE consoleOutput() const { return outputConsole_ ? output_ : nullptr; }
  bool outputBroken() const { return outputBroken_; }

 private:
  static constexpr std::size_t kBlock = 256 * 1024;
  static constexpr std::size_t kChunk = WaitingReader::kChunk;

  // Writes all of `bytes` to standard output; on a refusal the output is broken from then on
  // (false).
  bool writeOut(std::string_view bytes);
  // The Win32 error of a refusal, 0 when everything went out, WaitingWriter::kGivenUp when the
  // rest was given up because a stop request came while the reader took nothing.
  DWORD writeAll(const char* data, std::size_t size);
  // Refills the input buffer; false at the end of the input or on a stop request.
  bool fill();

  ConsoleControl& control_;
  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
  HANDLE error_ = nullptr;
  bool inputConsole_ = false;
  bool outputConsole_ = false;
  bool inputOnThread_ = false;
  bool outputOnThread_ = false;
  bool errorConsole_ = false;
  bool outputBroken_ = false;
  std::string_view outputFailure_;
  bool inputEnded_ = false;
  OutputBlock out_;
  std::optional<GlyphSet> consoleGlyphs_;  // the console's, when standard output is one
  std::unique_ptr<char[]> in_;
  std::size_t inPos_ = 0;
  std::size_t inLen_ = 0;
  std::unique_ptr<WaitingReader> reader_;
  std::unique_ptr<WaitingWriter> writer_;
};

}  // namespace platform
