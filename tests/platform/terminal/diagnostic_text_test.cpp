#include "platform/terminal/diagnostic_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

TEST(DiagnosticText, ShowsControlBytesAsGlyphsOrHex) {
  std::array<std::string, 256> forms;
  // Printable ASCII stands for itself; entries left empty are glyphs the set lacks, hence 0x15
  // shown as \x15.
  for (int b = 0x20; b < 0x7F; ++b) forms[static_cast<std::size_t>(b)] = std::string(1, char(b));
  forms[0x14] = "\xb6";  // the pilcrow, which a Latin set has
  const platform::GlyphSet latin = platform::GlyphSet::fromForms("TEST-1", forms);
  const struct {
    const char* what;
    platform::GlyphSet glyphs;
    std::string line;
    std::string shown;
  } cases[] = {
      {"UTF-8", platform::GlyphSet(), "a\x01\x1b[2J\x7f\x84", "a\u263a\u2190[2J\u2302\u00e4"},
      {"a set with one of them", latin, "\x14\x15", "\xb6\\x15"},
      {"a set with none", platform::GlyphSet::fromForms("ANSI_X3.4-1968", forms), "\x01x\x1f",
       "\\x01x\\x1F"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::hostDiagnostic(c.line, c.glyphs), c.shown) << c.what;
  }
}

// Text from the host (an argument) by the same rule: what has a code page 437 form as the
// diagnostic shows that, every other byte as \xNN, so that no escape sequence, control or
// stray byte reaches the terminal as itself.
TEST(DiagnosticText, ShowsHostTextByTheSameRule) {
  std::array<std::string, 256> forms;
  for (int b = 0x20; b < 0x7F; ++b) forms[static_cast<std::size_t>(b)] = std::string(1, char(b));
  forms[0x84] = "\xe4";  // a Latin set's a with diaeresis
  const platform::GlyphSet latin = platform::GlyphSet::fromForms("TEST-1", forms);
  const struct {
    const char* what;
    platform::GlyphSet glyphs;
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain", platform::GlyphSet(), "--count=5", "--count=5"},
      {"letters of the code page", platform::GlyphSet(), "p\u00e4\u00e4.txt", "p\u00e4\u00e4.txt"},
      {"an escape sequence", platform::GlyphSet(), "--bogus\x1b[?25l", "--bogus\u2190[?25l"},
      {"a title sequence and its bell", platform::GlyphSet(), "\x1b]2;x\x07", "\u2190]2;x\u2022"},
      {"DEL", platform::GlyphSet(), "a\x7f", "a\u2302"},
      {"a character outside the code page", platform::GlyphSet(), "a\u20ac.txt",
       "a\\xE2\\x82\\xAC.txt"},
      {"a C1 control", platform::GlyphSet(),
       "\xc2\x9b"
       "2J",
       "\\xC2\\x9B"
       "2J"},
      {"no UTF-8", platform::GlyphSet(), "1\xff\xfe", "1\\xFF\\xFE"},
      {"a character cut short at the end", platform::GlyphSet(), "x\xc3", "x\\xC3"},
      {"a character cut short by the next", platform::GlyphSet(),
       "\xc3"
       "a",
       "\\xC3"
       "a"},
      {"in another set", latin, "\xe4\xa4\x01", "\u00e4\\xA4\\x01"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::shownHostText(c.text, c.glyphs), c.shown) << c.what;
  }
}

}  // namespace
