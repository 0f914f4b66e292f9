#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/streams.h"

namespace platform {

// The standard streams in a page: there are none. The console is the screen and the keyboard,
// so nothing is written to an output or read from an input; a diagnostic line goes to the
// page, in UTF-8, which shows it under the screen.
class PageStreams : public Streams {
 public:
  explicit PageStreams(std::function<void(std::string_view)> diagnostic)
      : diagnostic_(std::move(diagnostic)) {}

  bool inputIsConsole() const override { return true; }
  bool outputIsConsole() const override { return true; }
  void write(std::string_view) override {}
  void flush() override {}
  std::string_view outputFailure() const override { return {}; }
  std::optional<std::uint8_t> readByte() override { return std::nullopt; }
  bool inputBuffered() const override { return false; }
  void writeDiagnostic(std::string_view line) override;

 private:
  std::function<void(std::string_view)> diagnostic_;
};

}  // namespace platform
