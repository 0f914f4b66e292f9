#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace console::control {

// The PC's control characters that the text screen acts on instead of showing their glyphs
// (every other byte, 0 to 31 included, shows its glyph). The line input moves the cursor with
// them too.
inline constexpr std::uint8_t kBell = 7;
inline constexpr std::uint8_t kBackspace = 8;  // console output only
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kCursorHome = 11;
inline constexpr std::uint8_t kClearScreen = 12;
inline constexpr std::uint8_t kCarriageReturn = 13;
inline constexpr std::uint8_t kCursorRight = 28;
inline constexpr std::uint8_t kCursorLeft = 29;
inline constexpr std::uint8_t kCursorUp = 30;
inline constexpr std::uint8_t kCursorDown = 31;

// Tab stops: every eighth column.
inline constexpr int kTabWidth = 8;

// The next tab stop after 1-based `column`.
constexpr int nextTabStop(int column) { return ((column - 1) / kTabWidth + 1) * kTabWidth + 1; }

// Whether any byte of `text` is below `limit` (at most 128), eight bytes at a time: printed
// text rarely holds control characters, so most of it skips the byte-wise look for them.
inline bool anyByteBelow(std::string_view text, std::uint8_t limit) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  const std::uint64_t below = kOnes * limit;
  auto hit = [&](std::size_t at) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    return ((word - below) & ~word & kHighs) != 0;
  };
  if (text.size() < 8) {
    for (char c : text) {
      if (static_cast<std::uint8_t>(c) < limit) return true;
    }
    return false;
  }
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    if (hit(i)) return true;
  }
  return i < text.size() && hit(text.size() - 8);  // the last bytes, overlapping
}

}  // namespace console::control
