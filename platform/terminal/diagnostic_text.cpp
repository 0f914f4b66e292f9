/*
 * Cuts a line at its control bytes, converting the runs between them whole through hostText and
 * each control byte singly.
 */
#include "platform/terminal/diagnostic_text.h"

#include <cstdint>

#include "platform/host_text.h"

namespace platform {

std::string hostDiagnostic(std::string_view cp437, const GlyphSet& glyphs) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(cp437.size());
  for (std::size_t start = 0; start < cp437.size();) {
    // Without the cast, bytes from 0x80 up could be negative chars and end the run as controls.
    std::size_t end = start;
    while (end < cp437.size() && static_cast<std::uint8_t>(cp437[end]) >= 0x20) ++end;
    text += hostText(cp437.substr(start, end - start));
    if (end == cp437.size()) break;
    const auto control = static_cast<std::uint8_t>(cp437[end]);
    if (glyphs.hasGlyph(control)) {
      text += glyphs.glyph(control);
    } else {
      text += "\\x";
      // High digit first: 0x1B gives 1, then B.
      text.push_back(kHex[control >> 4]);
      text.push_back(kHex[control & 0xF]);
    }
    start = end + 1;
  }
  return text;
}

}  // namespace platform
