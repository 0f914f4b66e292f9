#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// The UTF-8 form of the glyph that the PC shows for a code page 437 byte.
std::string_view cp437Glyph(std::uint8_t byte);

}  // namespace platform
