#include "platform/windows/wide_text.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/windows/win32.h"

namespace platform {

namespace {

constexpr UINT kCodePage = 437;

struct Tables {
  std::array<wchar_t, 256> glyphs{};
  std::array<wchar_t, 256> characters{};
  // The characters of 128 to 255, sorted, with their bytes: the way back.
  std::array<std::pair<wchar_t, std::uint8_t>, 128> upper{};
};

std::array<wchar_t, 256> convert(DWORD flags) {
  std::array<char, 256> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
  std::array<wchar_t, 256> wide{};
  MultiByteToWideChar(kCodePage, flags, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                      static_cast<int>(wide.size()));
  return wide;
}

const Tables& tables() {
  static const Tables built = [] {
    Tables t;
    t.glyphs = convert(MB_USEGLYPHCHARS);
    t.glyphs[0] = L' ';
    t.characters = convert(0);
    for (std::size_t i = 0; i < 128; ++i) {
      t.upper[i] = {t.characters[128 + i], static_cast<std::uint8_t>(128 + i)};
    }
    std::sort(t.upper.begin(), t.upper.end());
    return t;
  }();
  return built;
}

std::optional<std::uint8_t> upperByte(wchar_t character) {
  const auto& upper = tables().upper;
  const auto found =
      std::lower_bound(upper.begin(), upper.end(), std::pair<wchar_t, std::uint8_t>{character, 0});
  if (found == upper.end() || found->first != character) return std::nullopt;
  return found->second;
}

}  // namespace

wchar_t glyphCharacter(std::uint8_t byte) { return tables().glyphs[byte]; }

std::wstring wideName(std::string_view name) {
  std::wstring wide;
  wide.reserve(name.size());
  for (char c : name) wide.push_back(tables().characters[static_cast<std::uint8_t>(c)]);
  return wide;
}

std::optional<std::string> narrowName(std::wstring_view name) {
  std::string narrow;
  narrow.reserve(name.size());
  for (wchar_t c : name) {
    if (c < 0x80) {
      narrow.push_back(static_cast<char>(c));
      continue;
    }
    const std::optional<std::uint8_t> byte = upperByte(c);
    if (!byte) return std::nullopt;
    narrow.push_back(static_cast<char>(*byte));
  }
  return narrow;
}

std::optional<std::uint8_t> typedByte(wchar_t character) {
  if (character == 0) return std::nullopt;
  if (character < 0x80) return static_cast<std::uint8_t>(character);
  if (character == 0x2302) return std::uint8_t{127};
  return upperByte(character);
}

}  // namespace platform
