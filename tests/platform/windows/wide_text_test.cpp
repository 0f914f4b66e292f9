#include "platform/windows/wide_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/windows/win32.h"

namespace {

// The system's own code page 437 against the program's table. In text (names) they agree
// on every byte but 127, which the program's names spell as the house the PC shows for it
// (DEL in a name would be a control character). For cells the table gives the PC's pictures
// of the control range (0x01-0x1F, 0x7F), where the system's plain conversion gives the
// control characters themselves: the table wins, as a control character must never reach a
// cell (the console would act on it or show nothing). The system's glyph conversion
// (MB_USEGLYPHCHARS) has the pictures too, but for 0x00, which the table shows as a blank.
TEST(WideText, TheSystemsCodePage437DiffersOnlyInTheControlRangesPictures) {
  std::array<char, 256> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
  const auto convert = [&bytes](DWORD flags) {
    std::array<wchar_t, 256> wide{};
    EXPECT_EQ(MultiByteToWideChar(437, flags, bytes.data(), static_cast<int>(bytes.size()),
                                  wide.data(), static_cast<int>(wide.size())),
              256);
    return wide;
  };
  const std::array<wchar_t, 256> characters = convert(0);
  const std::array<wchar_t, 256> glyphs = convert(MB_USEGLYPHCHARS);
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const auto byte = static_cast<std::uint8_t>(b);
    const bool control = b < 0x20 || b == 0x7F;
    EXPECT_EQ(platform::wideName(std::string(1, static_cast<char>(b))),
              std::wstring(1, b == 0x7F ? glyphs[byte] : characters[byte]));
    if (control) {
      EXPECT_EQ(static_cast<int>(characters[byte]), b);
      EXPECT_NE(platform::glyphCharacter(byte), characters[byte]);
    } else {
      EXPECT_EQ(platform::glyphCharacter(byte), characters[byte]);
    }
    if (b != 0) {
      EXPECT_EQ(platform::glyphCharacter(byte), glyphs[byte]);
    }
  }
  EXPECT_EQ(platform::glyphCharacter(0), L' ');
}

TEST(WideText, NamesRoundTripThroughUtf16) {
  std::string every;
  for (int b = 0x20; b < 256; ++b) every.push_back(static_cast<char>(b));
  const std::wstring wide = platform::wideName(every);
  ASSERT_EQ(wide.size(), every.size());
  EXPECT_EQ(platform::narrowName(wide), every);
  // p, 0x84, 0x84 is "pää"; 127 is the house; control bytes stay characters (no pictures in
  // names).
  EXPECT_EQ(platform::wideName("p\x84\x84.txt"), L"p\u00e4\u00e4.txt");
  EXPECT_EQ(platform::wideName("\x7f"), L"\u2302");
  EXPECT_EQ(platform::narrowName(L"\x7f"), std::nullopt);
}

// A diagnostic echoes a refused name: its control bytes as their pictures, never themselves.
TEST(WideText, DiagnosticsShowControlBytesAsTheirGlyphs) {
  EXPECT_EQ(platform::wideDiagnostic("a\x01\x1b[2J\x7f\x84: x"),
            L"a\u263a\u2190[2J\u2302\u00e4: x");
}

TEST(WideText, NamesWithoutACodePage437FormHaveNone) {
  EXPECT_EQ(platform::narrowName(L"caf\u00e9"), "caf\x82");
  EXPECT_EQ(platform::narrowName(L"euro\u20ac.txt"), std::nullopt);
  EXPECT_EQ(platform::narrowName(L"\u263a"), std::nullopt);        // a picture, not a character
  EXPECT_EQ(platform::narrowName(L"\xd83d\xde00"), std::nullopt);  // beyond the BMP
}

TEST(WideText, TypedCharactersTakeTheirPcByte) {
  struct Case {
    wchar_t typed;
    std::optional<std::uint8_t> byte;
  };
  const Case cases[] = {
      {L'a', 'a'},
      {L'~', '~'},
      {0x03, 3},
      {0x00E4, 0x84},
      {0x00FF, 0x98},
      {0x00A0, 0xFF},
      {0x2591, 0xB0},
      {0x2302, 127},
      {0x0000, std::nullopt},
      {0x20AC, std::nullopt},
      {0x263A, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::typedByte(c.typed), c.byte)
        << "U+" << std::hex << static_cast<int>(c.typed);
  }
}

}  // namespace
