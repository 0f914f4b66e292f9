/*
 * Converts text between code page 437 bytes and UTF-8. A decoder that reads one character from the
 * front of its input serves the way in: the whole-string conversion calls it repeatedly and gives
 * up at the first character it cannot map, and the directory form then falls back to question
 * marks.
 */
#include "platform/host_text.h"

#include <cstdint>

#include "platform/cp437.h"

namespace platform {

std::string hostText(std::string_view cp437) {
  std::string utf8;
  utf8.reserve(cp437.size());
  for (char c : cp437) {
    const auto byte = static_cast<std::uint8_t>(c);
    // The characters below 127 are ASCII; 127 is the house, and the upper half its glyphs.
    if (byte < 0x7F) {
      utf8.push_back(c);
    } else {
      utf8 += cp437Glyph(byte);
    }
  }
  return utf8;
}

Utf8Character utf8Character(std::string_view bytes) {
  using Kind = Utf8Character::Kind;
  if (bytes.empty()) return {Kind::incomplete, 0, 0};
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  if (lead < 0x80) return {Kind::character, lead, 1};
  std::size_t length = 0;
  char32_t point = 0;
  // C0 and C1 could start only overlong forms, so they end up as malformed, like a stray
  // continuation byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
  } else {
    return {Kind::malformed, 0, 1};
  }
  for (std::size_t k = 1; k < length; ++k) {
    // Running out after valid bytes is told apart from a bad byte, so a caller can wait for the
    // rest.
    if (k == bytes.size()) return {Kind::incomplete, 0, k};
    const auto next = static_cast<std::uint8_t>(bytes[k]);
    // The second byte's range also keeps out the overlong forms (E0, F0), the surrogates (ED)
    // and the points beyond Unicode (F4).
    std::uint8_t lowest = 0x80;
    std::uint8_t highest = 0xBF;
    if (k == 1 && lead == 0xE0) lowest = 0xA0;
    if (k == 1 && lead == 0xED) highest = 0x9F;
    if (k == 1 && lead == 0xF0) lowest = 0x90;
    if (k == 1 && lead == 0xF4) highest = 0x8F;
    // The length leaves out the offending byte, which may start a character itself: E2 41 is
    // malformed with length 1.
    if (next < lowest || next > highest) return {Kind::malformed, 0, k};
    // Each continuation byte adds six bits: C3 A4 gives 3, then 3 * 64 + 36 = 228, which is
    // U+00E4.
    point = (point << 6) | (next & 0x3F);
  }
  return {Kind::character, point, length};
}

std::optional<std::string> programText(std::string_view utf8) {
  std::string cp437;
  cp437.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Character character = utf8Character(utf8.substr(i));
    if (character.kind != Utf8Character::Kind::character) return std::nullopt;
    const std::optional<std::uint8_t> byte = cp437Byte(character.point);
    if (!byte) return std::nullopt;
    cp437.push_back(static_cast<char>(*byte));
    i += character.length;
  }
  return cp437;
}

std::string shownDirectory(std::string_view hostPath) {
  std::string shown;
  if (std::optional<std::string> spelt = programText(hostPath)) {
    shown = std::move(*spelt);
  } else {
    // This goes byte by byte, so a character of three UTF-8 bytes shows as three question marks.
    for (char c : hostPath) shown.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
  }
  // An empty path becomes "/", and a path already ending in a slash gets no second one.
  if (shown.empty() || shown.back() != '/') shown.push_back('/');
  return shown;
}

}  // namespace platform
