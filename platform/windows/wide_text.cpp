#include "platform/windows/wide_text.h"

#include "platform/cp437.h"

namespace platform {

wchar_t glyphCharacter(std::uint8_t byte) { return static_cast<wchar_t>(cp437GlyphPoint(byte)); }

std::wstring wideName(std::string_view name) {
  std::wstring wide;
  wide.reserve(name.size());
  for (char c : name)
    wide.push_back(static_cast<wchar_t>(cp437Character(static_cast<std::uint8_t>(c))));
  return wide;
}

std::optional<std::string> narrowName(std::wstring_view name) {
  std::string narrow;
  narrow.reserve(name.size());
  for (wchar_t c : name) {
    const std::optional<std::uint8_t> byte = cp437Byte(static_cast<char32_t>(c));
    if (!byte) return std::nullopt;
    narrow.push_back(static_cast<char>(*byte));
  }
  return narrow;
}

std::optional<std::uint8_t> typedByte(wchar_t character) {
  if (character == 0) return std::nullopt;
  return cp437Typed(static_cast<char32_t>(character));
}

}  // namespace platform
