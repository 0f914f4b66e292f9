/*
 * Turns text into diagnostic lines, with bytes below 0x20 replaced by glyphs or hex. Host text is
 * first gathered as code page 437 and passed through hostDiagnostic(), so both forms share one
 * rule; bytes without such a form go out as hex directly.
 */
#include "platform/terminal/diagnostic_text.h"

#include <algorithm>
#include <cstdint>

#include "platform/host_text.h"

namespace platform {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void appendHex(std::string& text, std::uint8_t byte) {
  text += "\\x";
  // High digit first: 0x1B gives 1 and 11, written \x1B.
  text.push_back(kHex[byte >> 4]);
  text.push_back(kHex[byte & 0xF]);
}

}  // namespace

std::string hostDiagnostic(std::string_view cp437, const GlyphSet& glyphs) {
  std::string text;
  text.reserve(cp437.size());
  for (std::size_t start = 0; start < cp437.size();) {
    std::size_t end = start;
    while (end < cp437.size() && static_cast<std::uint8_t>(cp437[end]) >= 0x20) ++end;
    text += hostText(cp437.substr(start, end - start));
    // The last run ended with the text, so no control byte is left to read.
    if (end == cp437.size()) break;
    const auto control = static_cast<std::uint8_t>(cp437[end]);
    if (glyphs.hasGlyph(control)) {
      text += glyphs.glyph(control);
    } else {
      appendHex(text, control);
    }
    start = end + 1;
  }
  return text;
}

std::string shownHostText(std::string_view text, const GlyphSet& glyphs) {
  std::string shown;
  std::string program;  // code page 437 not shown yet
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte < 0x80) {
      program.push_back(text[i]);
      ++i;
      continue;
    }
    const GlyphSet::Typed typed = glyphs.typed(text.substr(i));
    if (typed.kind == GlyphSet::Typed::Kind::character) {
      program.push_back(static_cast<char>(typed.character));
      i += typed.length;
      continue;
    }
    // What is pending goes out first, which keeps the text in its order.
    shown += hostDiagnostic(program, glyphs);
    program.clear();
    // At least one byte, so that a length of 0 still moves the loop on, and no more than remain.
    const std::size_t length = std::min(std::max<std::size_t>(typed.length, 1), text.size() - i);
    for (std::size_t k = 0; k < length; ++k)
      appendHex(shown, static_cast<std::uint8_t>(text[i + k]));
    i += length;
  }
  return shown + hostDiagnostic(program, glyphs);
}

}  // namespace platform
