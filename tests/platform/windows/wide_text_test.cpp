#include "platform/windows/wide_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The one character of a UTF-8 sequence given in hex.
wchar_t decodeUtf8(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (bytes.size() == 1) return static_cast<wchar_t>(lead);
  unsigned value = lead & (bytes.size() == 2 ? 0x1Fu : 0x0Fu);
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    value = (value << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3Fu);
  }
  return static_cast<wchar_t>(value);
}

// The expectation is the PC's glyph table the Linux host is tested against: the system's
// conversion must give the same pictures for the control bytes and 127.
TEST(WideText, EveryByteShowsThePcGlyph) {
  std::ifstream in(QB_SOURCE_DIR "/tests/platform/data/cp437_glyphs.txt");
  ASSERT_TRUE(in) << "test data missing";
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string byte;
    std::string utf8;
    fields >> byte >> utf8;
    const int value = std::stoi(byte, nullptr, 16);
    EXPECT_EQ(static_cast<int>(platform::glyphCharacter(static_cast<std::uint8_t>(value))),
              static_cast<int>(decodeUtf8(utf8)))
        << "byte " << byte;
    ++checked;
  }
  EXPECT_EQ(checked, 256);
}

TEST(WideText, NamesRoundTripThroughUtf16) {
  std::string every;
  for (int b = 0x20; b < 256; ++b) every.push_back(static_cast<char>(b));
  const std::wstring wide = platform::wideName(every);
  ASSERT_EQ(wide.size(), every.size());
  EXPECT_EQ(platform::narrowName(wide), every);
  // p, 0x84, 0x84 is "pää"; control bytes stay characters (no pictures in names).
  EXPECT_EQ(platform::wideName("p\x84\x84.txt"), L"p\u00e4\u00e4.txt");
  EXPECT_EQ(platform::wideName("\x7f"), L"\x7f");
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
