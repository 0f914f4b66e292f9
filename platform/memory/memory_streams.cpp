/*
 * Hands out the scripted input byte by byte until it runs out, and falls back on the base class's
 * text form.
 */
#include "platform/memory/memory_streams.h"

namespace platform {

std::optional<std::uint8_t> MemoryStreams::readByte() {
  if (inputPos_ >= input_.size()) return std::nullopt;
  return static_cast<std::uint8_t>(input_[inputPos_++]);
}

std::string MemoryStreams::outputText(std::string_view cp437) const {
  if (!textForm_) return Streams::outputText(cp437);
  return byteWiseText(cp437, textForm_);
}

}  // namespace platform
