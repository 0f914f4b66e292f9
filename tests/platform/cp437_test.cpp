#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string fromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

// The code point of one UTF-8 character.
std::uint32_t decodeUtf8(const std::string& bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (bytes.size() == 1) return lead;
  std::uint32_t value = lead & (bytes.size() == 2 ? 0x1Fu : 0x0Fu);
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    value = (value << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3Fu);
  }
  return value;
}

// Every byte both ways. The expectation was generated with Python's cp437 codec, the PC's
// glyphs standing in for the codec's control range 0x00-0x1F and 0x7F: the glyph of each byte
// in UTF-8 and as a code point; its character in text (the codec's own: ASCII below 128) and
// the byte that character comes back to; the byte a typed glyph stands for.
TEST(Cp437, EveryByteBothWays) {
  std::ifstream in(QB_SOURCE_DIR "/tests/platform/data/cp437_glyphs.txt");
  ASSERT_TRUE(in) << "test data missing";
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string byteHex;
    std::string utf8Hex;
    fields >> byteHex >> utf8Hex;
    SCOPED_TRACE("byte " + byteHex);
    const auto byte = static_cast<std::uint8_t>(std::stoi(byteHex, nullptr, 16));
    const std::string glyph = fromHex(utf8Hex);
    EXPECT_EQ(platform::cp437Glyph(byte), glyph);
    EXPECT_EQ(std::uint32_t{platform::cp437GlyphPoint(byte)}, decodeUtf8(glyph));

    const bool control = byte < 0x20;
    const char32_t character = platform::cp437Character(byte);
    // In text 127 is the house, as the PC shows it.
    EXPECT_EQ(std::uint32_t{character}, byte < 0x7F ? std::uint32_t{byte} : decodeUtf8(glyph));
    EXPECT_EQ(platform::cp437Byte(character), byte);
    // A picture of the control range is no character of text, and typing it types nothing.
    if (control && byte != 0) {
      EXPECT_EQ(platform::cp437Byte(decodeUtf8(glyph)), std::nullopt);
      EXPECT_EQ(platform::cp437Typed(decodeUtf8(glyph)), std::nullopt);
    } else {
      EXPECT_EQ(platform::cp437Typed(decodeUtf8(glyph)), byte == 0 ? 0x20 : byte);
    }
    ++checked;
  }
  EXPECT_EQ(checked, 256);
  // DEL is no character of text, but typed (a console's Ctrl-Backspace) it is 127.
  EXPECT_EQ(platform::cp437Byte(0x7F), std::nullopt);
  EXPECT_EQ(platform::cp437Typed(0x7F), 0x7F);
  // Beyond the code page: nothing.
  for (std::uint32_t point : {0x20ACu, 0x0100u, 0x1F600u, 0xFFFFu}) {
    EXPECT_EQ(platform::cp437Byte(point), std::nullopt) << std::hex << point;
    EXPECT_EQ(platform::cp437Typed(point), std::nullopt) << std::hex << point;
  }
}

// Apart from the blanks (0x00, 0x20) each byte has a glyph of its own, one column wide.
TEST(Cp437, GlyphsAreDistinctExceptTheBlanks) {
  std::set<std::string_view> seen;
  for (int b = 1; b < 256; ++b) {
    if (b == 0x20) continue;
    EXPECT_TRUE(seen.insert(platform::cp437Glyph(static_cast<std::uint8_t>(b))).second) << b;
  }
  EXPECT_EQ(platform::cp437Glyph(0), " ");
}

}  // namespace
