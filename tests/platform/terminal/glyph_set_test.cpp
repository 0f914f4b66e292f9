#include "platform/terminal/glyph_set.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/cp437.h"
#include "support/printers.h"

namespace {

using platform::GlyphSet;

// Without a locale of another set the glyphs are UTF-8, the code page's own table.
TEST(GlyphSet, DefaultIsUnicode) {
  const GlyphSet set;
  EXPECT_TRUE(set.utf8());
  EXPECT_EQ(set.codeset(), "UTF-8");
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    ASSERT_EQ(set.glyph(byte), platform::cp437Glyph(byte)) << b;
  }
}

// A set given by the host's forms of each glyph: a form of one byte is shown as it is; a
// glyph the set lacks, or has only in several bytes (two columns), is shown by its stand-in.
TEST(GlyphSet, SetFromTheHostsFormsShowsSingleBytesAndStandsInForTheRest) {
  std::array<std::string, 256> forms;
  for (int b = 0x20; b < 0x7F; ++b) forms[static_cast<std::size_t>(b)] = std::string(1, char(b));
  forms[0x84] = "\xe4";      // a umlaut, one byte
  forms[0xE0] = "\xa6\xc1";  // alpha in two bytes
  const GlyphSet set = GlyphSet::fromForms("TEST-1", forms);
  EXPECT_FALSE(set.utf8());
  EXPECT_EQ(set.codeset(), "TEST-1");
  EXPECT_EQ(set.glyph('A'), "A");
  EXPECT_EQ(set.glyph(0x84), "\xe4");
  EXPECT_EQ(set.glyph(0xE0), "a");  // the stand-in of alpha
  EXPECT_EQ(set.glyph(0xC9), "+");  // a box corner the set lacks
  EXPECT_EQ(set.glyph(0x01), "o");  // a face

  using Kind = GlyphSet::Typed::Kind;
  const struct {
    std::string_view bytes;
    Kind kind;
    std::uint8_t character;
    std::size_t length;
  } cases[] = {
      {"\xe4x", Kind::character, 0x84, 1},
      {"\xa6\xc1", Kind::character, 0xE0, 2},  // typed in both bytes, though shown by one
      {"\xa6", Kind::incomplete, 0, 1},
      {"\xa4", Kind::unknown, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const GlyphSet::Typed typed = set.typed(c.bytes);
    EXPECT_EQ(typed.kind, c.kind);
    if (c.kind == Kind::incomplete) continue;
    EXPECT_EQ(typed.character, c.character);
    EXPECT_EQ(typed.length, c.length);
  }
}

// A set with nothing beyond ASCII (the C locale) reads typed bytes as UTF-8, which is what
// terminals send there.
TEST(GlyphSet, PlainAsciiSetReadsTypedBytesAsUtf8) {
  std::array<std::string, 256> forms;
  for (int b = 0x20; b < 0x7F; ++b) forms[static_cast<std::size_t>(b)] = std::string(1, char(b));
  const GlyphSet set = GlyphSet::fromForms("ANSI_X3.4-1968", forms);
  EXPECT_EQ(set.glyph(0x84), "a");
  const GlyphSet::Typed typed = set.typed("\xc3\xb6");
  EXPECT_EQ(typed.kind, GlyphSet::Typed::Kind::character);
  EXPECT_EQ(typed.character, 0x94);
  EXPECT_EQ(typed.length, 2u);
}

}  // namespace
