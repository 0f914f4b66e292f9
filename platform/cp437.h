#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// Code page 437, the PC's character set, and Unicode: the one table every host takes its
// glyphs and its text from.
//
// A byte has two Unicode forms. Its glyph is what the PC shows for it in a cell, the control
// range included (0x01 is the face U+263A, 0x7F the house U+2302, 0x00 a blank): a screen
// shows glyphs. Its character is what it means in text, such as a file name: bytes below 127
// are ASCII (the control characters included), 127 and the upper half are their glyphs (0x7F
// is the house, as the PC shows it, never DEL; 0x84 is U+00E4), so that the two forms differ
// only for 0x00-0x1F.

// The glyph of a byte, as a code point and in UTF-8.
char32_t cp437GlyphPoint(std::uint8_t byte);
std::string_view cp437Glyph(std::uint8_t byte);

// The character of a byte in text, as a code point.
char32_t cp437Character(std::uint8_t byte);
// The byte whose character `point` is: ASCII but DEL as itself, the house and the upper half's
// characters; empty for any other code point (DEL and the control range's pictures among
// them).
std::optional<std::uint8_t> cp437Byte(char32_t point);

// The byte a typed character stands for: a character of the code page (as cp437Byte, the
// house as 127) and DEL as 127 too; empty for anything else.
std::optional<std::uint8_t> cp437Typed(char32_t point);

}  // namespace platform
