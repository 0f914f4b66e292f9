#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/streams.h"

namespace platform {

// Standard streams in memory: chosen console/redirected state, scripted input, recorded output.
class MemoryStreams : public Streams {
 public:
  MemoryStreams(bool inputIsConsole = true, bool outputIsConsole = true)
      : inputConsole_(inputIsConsole), outputConsole_(outputIsConsole) {}

  void setInput(std::string_view bytes) { input_ = bytes; }
  // The text form of a byte that is not printable ASCII (outputText); without one, UTF-8.
  void setTextForm(std::function<std::string(std::uint8_t)> form) { textForm_ = std::move(form); }
  // From now on standard output reports this failure (the host's words for it).
  void failOutput(std::string_view reason) { outputFailure_ = reason; }
  // Standard output as the null device: what is written to it is still recorded, so that a
  // test sees what was made for it.
  void discardOutput() { discarded_ = true; }

  bool inputIsConsole() const override { return inputConsole_; }
  bool outputIsConsole() const override { return outputConsole_; }
  void write(std::string_view bytes) override { pending_ += bytes; }
  char* outputRoom(std::size_t size) override {
    roomAt_ = pending_.size();
    pending_.resize(roomAt_ + size);
    return pending_.data() + roomAt_;
  }
  void commitOutput(std::size_t size) override { pending_.resize(roomAt_ + size); }
  void flush() override {
    output_ += pending_;
    pending_.clear();
    ++flushes_;
  }
  bool outputDiscarded() const override { return discarded_; }
  std::string_view outputFailure() const override { return outputFailure_; }
  std::optional<std::uint8_t> readByte() override;
  bool inputBuffered() const override { return inputPos_ < input_.size(); }
  void writeDiagnostic(std::string_view line) override {
    diagnostics_ += line;
    diagnostics_ += '\n';
  }
  std::string outputText(std::string_view cp437) const override;

  // Output that has been flushed, and output still buffered.
  const std::string& output() const { return output_; }
  const std::string& unflushed() const { return pending_; }
  const std::string& diagnostics() const { return diagnostics_; }
  int flushes() const { return flushes_; }

 private:
  bool inputConsole_;
  bool outputConsole_;
  std::string input_;
  std::size_t inputPos_ = 0;
  std::string pending_;
  std::size_t roomAt_ = 0;  // where the room outputRoom() gave starts
  std::string output_;
  std::string diagnostics_;
  int flushes_ = 0;
  bool discarded_ = false;
  std::string_view outputFailure_;
  std::function<std::string(std::uint8_t)> textForm_;
};

}  // namespace platform
