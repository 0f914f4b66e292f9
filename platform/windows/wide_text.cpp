/*
 * Converts text between bytes, UTF-16 and UTF-8. The code page 437 functions go character by
 * character through the program's table, one byte to one wchar_t, while utf8Text and wideText give
 * the whole string to Windows.
 */
#include "platform/windows/wide_text.h"

#include "platform/cp437.h"
#include "platform/windows/win32.h"

namespace platform {

wchar_t glyphCharacter(std::uint8_t byte) { return static_cast<wchar_t>(cp437GlyphPoint(byte)); }

std::wstring wideName(std::string_view name) {
  std::wstring wide;
  wide.reserve(name.size());
  for (char c : name)
    wide.push_back(static_cast<wchar_t>(cp437Character(static_cast<std::uint8_t>(c))));
  return wide;
}

std::wstring wideDiagnostic(std::string_view line) {
  std::wstring wide;
  wide.reserve(line.size());
  for (char c : line) {
    const auto byte = static_cast<std::uint8_t>(c);
    // 0x1B takes the glyph branch; 0x7F is not below 0x20 and goes through cp437Character.
    wide.push_back(
        static_cast<wchar_t>(byte < 0x20 ? cp437GlyphPoint(byte) : cp437Character(byte)));
  }
  return wide;
}

std::optional<std::string> narrowName(std::wstring_view name) {
  std::string narrow;
  narrow.reserve(name.size());
  for (wchar_t c : name) {
    const std::optional<std::uint8_t> byte = cp437Byte(static_cast<char32_t>(c));
    // One character without a byte rejects the whole name, so a shortened name is never returned.
    if (!byte) return std::nullopt;
    narrow.push_back(static_cast<char>(*byte));
  }
  return narrow;
}

std::string utf8Text(std::wstring_view wide) {
  // The conversion call treats a length of 0 as an error, so empty text returns early.
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  // The first call only measures. As the size is passed explicitly, no terminator is counted.
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::wstring wideText(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::optional<std::uint8_t> typedByte(wchar_t character) {
  // Zero means the key event carried no character.
  if (character == 0) return std::nullopt;
  return cp437Typed(static_cast<char32_t>(character));
}

}  // namespace platform
