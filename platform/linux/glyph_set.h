#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// The PC's code page 437 glyphs in the character set of the terminal's locale: in UTF-8 each
// glyph as Unicode; in any other set each glyph the set has as a single byte, and a plain
// ASCII stand-in for the others (a box corner as "+", a shade as "#"). Also the other way: the
// bytes a terminal sends for a typed glyph, as the code page 437 character. A copy shares the
// tables.
class GlyphSet {
 public:
  // UTF-8.
  GlyphSet();
  // The set named `codeset`, as nl_langinfo(CODESET) names it (conversions by iconv). A set
  // iconv does not know gets the stand-ins for every glyph beyond ASCII.
  static GlyphSet forCodeset(std::string_view codeset);

  bool utf8() const;
  const std::string& codeset() const;
  // The bytes that show the glyph of a code page 437 byte; never a control byte.
  std::string_view glyph(std::uint8_t byte) const;
  // The ASCII character that stands in for a glyph a character set lacks.
  static char standIn(std::uint8_t byte);

  // What bytes typed at the terminal, starting with one of 0x80 or above, stand for.
  struct Typed {
    enum class Kind {
      character,   // `character`, made of the first `length` bytes
      incomplete,  // the start of a character whose other bytes have not come yet
      unknown,     // no character of code page 437: the first `length` bytes are dropped
    };
    Kind kind = Kind::unknown;
    std::uint8_t character = 0;
    std::size_t length = 1;
  };
  // Code page 127 and 128 to 255 can be typed as their glyphs (the control range cannot: its
  // bytes are keys). In a set that is plain ASCII the bytes are read as UTF-8, which is what
  // a terminal sends them as there.
  Typed typed(std::string_view bytes) const;

 private:
  struct Tables;
  explicit GlyphSet(std::shared_ptr<const Tables> tables) : tables_(std::move(tables)) {}
  std::shared_ptr<const Tables> tables_;
};

// The character set of the locale that the environment names for characters (the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty; none: the C locale, ASCII). A locale
// that is not installed is known by its name's set ("fi_FI.UTF-8" is UTF-8), or is ASCII
// when the name has none. Changes the process's locale for a moment: call it before any
// thread is started.
std::string localeCodeset(std::string_view lcAll, std::string_view lcCtype, std::string_view lang);
// The same, from the process's environment.
std::string environmentCodeset();

}  // namespace platform
