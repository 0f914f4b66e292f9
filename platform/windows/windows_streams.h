#pragma once

#include <memory>

#include "platform/streams.h"
#include "platform/windows/console_control.h"
#include "platform/windows/win32.h"

namespace platform {

// Standard input, output and error of a Windows process, byte for byte (no text-mode
// translation of line ends or of Ctrl-Z). A standard handle that is no console (GetConsoleMode
// fails on it) is redirected. Output is kept in a large buffer and written in big blocks; a
// standard output that can no longer be written drops further output, and one whose reader
// has gone (a pipe without a reader) is a stop request as well (brokenPipe). A missing handle
// reads as an empty input and takes output like the null device.
//
// A pipe or a device is read on a thread of its own, so that a stop request ends a wait for
// input at once; the thread may still wait in the read when the program ends.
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
  std::optional<std::uint8_t> readByte() override;
  void writeDiagnostic(std::string_view line) override;

  // The console's handles, when standard input / output are the console (else nullptr).
  HANDLE consoleInput() const { return inputConsole_ ? input_ : nullptr; }
  HANDLE consoleOutput() const { return outputConsole_ ? output_ : nullptr; }
  bool outputBroken() const { return outputBroken_; }

 private:
  struct Reader;
  static constexpr std::size_t kBlock = 256 * 1024;
  static constexpr std::size_t kChunk = 64 * 1024;

  bool writeAll(const char* data, std::size_t size);
  // Refills the input buffer; false at the end of the input or on a stop request.
  bool fill();

  ConsoleControl& control_;
  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
  HANDLE error_ = nullptr;
  bool inputConsole_ = false;
  bool outputConsole_ = false;
  bool inputOnThread_ = false;
  bool outputBroken_ = false;
  bool inputEnded_ = false;
  std::unique_ptr<char[]> out_;
  std::size_t outSize_ = 0;
  std::unique_ptr<char[]> in_;
  std::size_t inPos_ = 0;
  std::size_t inLen_ = 0;
  std::shared_ptr<Reader> reader_;
};

}  // namespace platform
