#include "platform/host_text.h"

#include <cstdint>

#include "platform/cp437.h"

namespace platform {

namespace {

// Decodes one UTF-8 character at `i`: its code point, advancing `i`; -1 when malformed.
long decodeOne(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<std::uint8_t>(text[i]);
  int length = 0;
  long point = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
  } else {
    return -1;
  }
  if (text.size() - i < static_cast<std::size_t>(length)) return -1;
  for (int k = 1; k < length; ++k) {
    const auto next = static_cast<std::uint8_t>(text[i + static_cast<std::size_t>(k)]);
    if ((next & 0xC0) != 0x80) return -1;
    point = (point << 6) | (next & 0x3F);
  }
  static constexpr long kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
    return -1;  // overlong, beyond Unicode, or a surrogate
  }
  i += static_cast<std::size_t>(length);
  return point;
}

}  // namespace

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

std::optional<std::string> programText(std::string_view utf8) {
  std::string cp437;
  cp437.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const long point = decodeOne(utf8, i);
    if (point < 0) return std::nullopt;
    const std::optional<std::uint8_t> byte = cp437Byte(static_cast<char32_t>(point));
    if (!byte) return std::nullopt;
    cp437.push_back(static_cast<char>(*byte));
  }
  return cp437;
}

std::string shownDirectory(std::string_view hostPath) {
  std::string shown;
  if (std::optional<std::string> spelt = programText(hostPath)) {
    shown = std::move(*spelt);
  } else {
    for (char c : hostPath) shown.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
  }
  if (shown.empty() || shown.back() != '/') shown.push_back('/');
  return shown;
}

}  // namespace platform
