/*
 * Runs lines with control bytes through `hostDiagnostic` under three glyph sets: a byte whose
 * glyph the set has becomes that glyph, another becomes a backslash, x and two capital hex digits.
 */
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

}  // namespace
