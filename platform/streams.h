#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The process's standard streams.
class Streams {
 public:
  virtual ~Streams() = default;
  // Whether standard input / output are the console rather than redirected.
  virtual bool inputIsConsole() const = 0;
  virtual bool outputIsConsole() const = 0;
  // Standard output, buffered: flushed before any wait for input and at the end.
  virtual void write(std::string_view bytes) = 0;
  virtual void flush() = 0;
  // One byte of standard input; empty at its end (or when a stop request cut the wait short).
  virtual std::optional<std::uint8_t> readByte() = 0;
  // One line of diagnostics on standard error (the line end is added).
  virtual void writeDiagnostic(std::string_view line) = 0;
};

}  // namespace platform
