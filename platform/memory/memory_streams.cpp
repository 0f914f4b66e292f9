#include "platform/memory/memory_streams.h"

namespace platform {

std::optional<std::uint8_t> MemoryStreams::readByte() {
  if (inputPos_ >= input_.size()) return std::nullopt;
  return static_cast<std::uint8_t>(input_[inputPos_++]);
}

std::string MemoryStreams::outputText(std::string_view cp437) const {
  if (!textForm_) return Streams::outputText(cp437);
  std::string text;
  for (char c : cp437) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      text += textForm_(byte);
    }
  }
  return text;
}

}  // namespace platform
