#include "platform/linux/cp437.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace {

std::string fromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

// The expectation was generated with Python's cp437 codec, the PC's glyphs standing in for the
// codec's control range 0x00-0x1F and 0x7F.
TEST(Cp437, EveryByteShowsThePcGlyph) {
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
    EXPECT_EQ(platform::cp437Glyph(static_cast<std::uint8_t>(value)), fromHex(utf8))
        << "byte " << byte;
    ++checked;
  }
  EXPECT_EQ(checked, 256);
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
