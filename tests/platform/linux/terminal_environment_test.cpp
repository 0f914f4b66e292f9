#include "platform/linux/terminal_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/key_decoder.h"
#include "support/printers.h"

namespace {

using platform::GlyphSet;

using platform::KeyDecoder;
using platform::KeyPress;
using Keys = std::vector<KeyPress>;

std::string show(const Keys& keys) {
  std::string text;
  for (KeyPress k : keys)
    text += "{" + std::to_string(k.character) + "," + std::to_string(k.scanCode) + "}";
  return text;
}

// UTF-8 is the glyph table as it is; by its name in any spelling.
TEST(TerminalEnvironment, Utf8IsUnicode) {
  for (const char* name : {"UTF-8", "utf8", "UTF8"}) {
    const GlyphSet set = platform::glyphsForCodeset(name);
    EXPECT_TRUE(set.utf8()) << name;
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      ASSERT_EQ(set.glyph(byte), platform::cp437Glyph(byte)) << name << " " << b;
    }
  }
  EXPECT_TRUE(GlyphSet().utf8());
}

// Another set: each glyph it has as a single byte, else the ASCII stand-in; never a control
// byte, and never more than the one column a cell takes.
TEST(TerminalEnvironment, OtherSetsShowWhatTheyHaveAndStandInsForTheRest) {
  const struct {
    const char* codeset;
    std::uint8_t byte;
    std::string_view shown;
  } cases[] = {
      {"ISO-8859-1", 0x84, "\xe4"},  // a umlaut
      {"ISO-8859-1", 0x94, "\xf6"},  // o umlaut
      {"ISO-8859-1", 0x14, "\xb6"},  // the pilcrow of the control range
      {"ISO-8859-1", 0xFF, "\xa0"},  // no-break space
      {"ISO-8859-1", 0xC9, "+"},     // a box corner
      {"ISO-8859-1", 0xB1, "#"},     // a shade
      {"ISO-8859-1", 0x7F, "^"},     // the house
      {"ISO-8859-1", 0x01, "o"},     // a face
      {"KOI8-R", 0xC4, "\x80"},      // KOI8 has the box lines
      {"KOI8-R", 0x84, "a"},
      {"EUC-JP", 0xE0, "a"},          // alpha takes two bytes there, and two columns
      {"ANSI_X3.4-1968", 0x84, "a"},  // the C locale: ASCII alone
      {"ANSI_X3.4-1968", 0x41, "A"},
      {"no such set", 0xDB, "#"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::glyphsForCodeset(c.codeset).glyph(c.byte), c.shown)
        << c.codeset << " " << int{c.byte};
  }
  for (const char* codeset :
       {"ISO-8859-1", "ISO-8859-15", "CP1252", "KOI8-R", "EUC-JP", "ANSI_X3.4-1968"}) {
    const GlyphSet set = platform::glyphsForCodeset(codeset);
    EXPECT_FALSE(set.utf8());
    EXPECT_EQ(set.codeset(), codeset);
    for (int b = 0; b < 256; ++b) {
      const std::string_view shown = set.glyph(static_cast<std::uint8_t>(b));
      ASSERT_EQ(shown.size(), 1u) << codeset << " " << b;
      const auto first = static_cast<std::uint8_t>(shown[0]);
      EXPECT_TRUE(first >= 0x20 && first != 0x7F) << codeset << " " << b;
      if (b >= 0x20 && b < 0x7F) {
        EXPECT_EQ(shown, std::string(1, static_cast<char>(b)));
      }
    }
  }
  // Stand-ins are printable ASCII, and ASCII itself stands for itself.
  for (int b = 0; b < 256; ++b) {
    const char standIn = GlyphSet::standIn(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(standIn >= 0x20 && standIn < 0x7F) << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(standIn, static_cast<char>(b));
    }
  }
}

// The character set of the locale the environment names.
TEST(TerminalEnvironment, LocaleCodesetFromTheEnvironmentsNames) {
  const struct {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    const char* codeset;
  } cases[] = {
      {"", "", "", "ANSI_X3.4-1968"},          // nothing set: the C locale
      {"C", "", "C.UTF-8", "ANSI_X3.4-1968"},  // LC_ALL goes first
      {"", "C.UTF-8", "C", "UTF-8"},           // then LC_CTYPE
      {"", "", "C.UTF-8", "UTF-8"},
      {"", "", "POSIX", "ANSI_X3.4-1968"},
      // Not installed here: the set its name carries, or none.
      {"", "", "xx_YY.ISO-8859-15@euro", "ISO-8859-15"},
      {"", "", "xx_YY.UTF-8", "UTF-8"},
      {"", "", "xx_YY", "ANSI_X3.4-1968"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::localeCodeset(c.lcAll, c.lcCtype, c.lang), c.codeset)
        << c.lcAll << "|" << c.lcCtype << "|" << c.lang;
  }
}

// What the terminal sends for a typed character, in sets of one and of several bytes.
TEST(TerminalEnvironment, TypedCharacters) {
  using Kind = GlyphSet::Typed::Kind;
  const struct {
    const char* codeset;
    std::string_view bytes;
    Kind kind;
    std::uint8_t character;
    std::size_t length;
  } cases[] = {
      {"UTF-8", "\xc3\xa4x", Kind::character, 0x84, 2},
      {"UTF-8", "\xe2\x8c\x82", Kind::character, 0x7F, 3},  // the house
      {"UTF-8", "\xe2\x82\xac", Kind::unknown, 0, 3},       // the euro sign: dropped whole
      {"UTF-8", "\xe2\x8c", Kind::incomplete, 0, 1},
      {"UTF-8", "\x80", Kind::malformed, 0, 1},        // a byte that starts no character
      {"UTF-8", "\xe2\x98\xba", Kind::unknown, 0, 3},  // the face of 0x01 is a key's byte
      {"ISO-8859-1", "\xe4", Kind::character, 0x84, 1},
      {"ISO-8859-1", "\xa4", Kind::unknown, 0, 1},
      {"EUC-JP", "\xa6\xc1", Kind::character, 0xE0, 2},
      {"EUC-JP", "\xa6", Kind::incomplete, 0, 1},
      {"EUC-JP", "\xc6\xfcx", Kind::unknown, 0, 2},       // a kanji the PC lacks: dropped whole
      {"EUC-JP", "\xa6x", Kind::malformed, 0, 1},         // cut short by an ASCII byte
      {"EUC-JP", "\xff\xa6\xc1", Kind::malformed, 0, 1},  // a byte that starts none
      {"GB18030", "\xa6\xc1", Kind::character, 0xE0, 2},
      {"GB18030", "\x94\x39\xfc\x36", Kind::unknown, 0, 4},  // four bytes, dropped whole
      {"GB18030", "\x94\x39", Kind::incomplete, 0, 2},
      {"ANSI_X3.4-1968", "\xc3\xb6", Kind::character, 0x94, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.codeset << " " << testing::PrintToString(c.bytes));
    const GlyphSet::Typed typed = platform::glyphsForCodeset(c.codeset).typed(c.bytes);
    EXPECT_EQ(typed.kind, c.kind);
    if (c.kind == Kind::incomplete) continue;
    EXPECT_EQ(typed.character, c.character);
    EXPECT_EQ(typed.length, c.length);
  }
}

// In a locale of another character set the terminal sends characters in that set.
TEST(TerminalEnvironment, KeysAreTypedInTheLocalesSet) {
  const struct {
    const char* codeset;
    std::string_view bytes;
    Keys keys;
  } cases[] = {
      // ä ö Ä; the currency sign (0xA4), which the PC lacks, is dropped; keys as ever.
      {"ISO-8859-1",
       "\xe4\xf6\xc4\xa4x\x1b[D",
       {{0x84, 0}, {0x94, 0}, {0x8E, 0}, {'x', 45}, {0, 75}}},
      // Two bytes a character: alpha, then pi.
      {"EUC-JP", "\xa6\xc1\xa6\xd0", {{0xE0, 0}, {0xE3, 0}}},
      // A kanji the PC lacks goes whole, never as two keys; a lead byte cut short by an ASCII
      // one is a key that cannot be typed, and the ASCII byte is typed.
      {"EUC-JP", "a\xc6\xfc\xa6\xc1", {{'a', 30}, {0xE0, 0}}},
      {"EUC-JP", "a\xa6.b", {{'a', 30}, {253, 0}, {'.', 52}, {'b', 48}}},
      // Plain ASCII has no such bytes: what comes is read as UTF-8.
      {"ANSI_X3.4-1968", "\xc3\xa4", {{0x84, 0}}},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder(platform::glyphsForCodeset(c.codeset));
    decoder.feed(c.bytes, 0);
    decoder.advance(1000);
    Keys keys;
    while (decoder.hasKey()) keys.push_back(decoder.takeKey());
    EXPECT_EQ(show(keys), show(c.keys)) << c.codeset;
  }
  // A character split over two reads waits for its second byte.
  KeyDecoder decoder(platform::glyphsForCodeset("EUC-JP"));
  decoder.feed("\xa6", 0);
  EXPECT_FALSE(decoder.hasKey());
  decoder.feed("\xc1", 1);
  EXPECT_EQ(decoder.takeKey(), (KeyPress{0xE0, 0}));
}

// A command line's text in the set, as code page 437: whole when every character has its
// byte there, nothing otherwise.
TEST(TerminalEnvironment, ProgramTextOfACommandLine) {
  const struct {
    const char* codeset;
    std::string_view bytes;
    std::optional<std::string> text;
  } cases[] = {
      {"UTF-8", "p\xc3\xa4\xc3\xa4.txt", "p\x84\x84.txt"},
      {"UTF-8", "a\tb\x7f", "a\tb\x7f"},  // bytes below 128 as they are
      {"UTF-8", "", ""},
      {"UTF-8", "x\xe2\x82\xac.txt", std::nullopt},  // the euro sign: no such character
      {"UTF-8", "x\xc3", std::nullopt},              // cut short
      {"UTF-8", "x\xe4.txt", std::nullopt},          // Latin-1 bytes are no UTF-8
      {"ISO-8859-1", "p\xe4\xe4.txt", "p\x84\x84.txt"},
      {"ISO-8859-1", "\xa4", std::nullopt},
      {"ANSI_X3.4-1968", "\xc3\xb6", "\x94"},  // read as UTF-8, as a terminal sends it there
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.codeset << " " << testing::PrintToString(c.bytes));
    EXPECT_EQ(platform::glyphsForCodeset(c.codeset).programText(c.bytes), c.text);
  }
}

}  // namespace
