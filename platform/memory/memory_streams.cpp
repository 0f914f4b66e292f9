#include "platform/memory/memory_streams.h"

namespace platform {

std::optional<std::uint8_t> MemoryStreams::readByte() {
  if (inputPos_ >= input_.size()) return std::nullopt;
  return static_cast<std::uint8_t>(input_[inputPos_++]);
}

}  // namespace platform
