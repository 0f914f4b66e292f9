#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

  bool utf8() const;
  const std::string& codeset() const;
  // The bytes that show the glyph of a code page 437 byte; never a control byte.
  std::string_view glyph(std::uint8_t byte) const;
  // Whether glyph() is the byte's own glyph, not a stand-in for it.
  bool hasGlyph(std::uint8_t byte) const;
  // The ASCII character that stands in for a glyph a character set lacks.
  static char standIn(std::uint8_t byte);

  // What bytes typed at the terminal, starting with one of 0x80 or above, stand for.
  struct Typed {
    enum class Kind {
      character,   // `character`, made of the first `length` bytes
      incomplete,  // the start of a character whose other bytes have not come yet
      unknown,     // a character code page 437 lacks: its `length` bytes are dropped
      malformed,   // the first `length` bytes are no character of the set (a byte that starts
                   // none, or a character cut short by the byte after it): one key that cannot
                   // be typed, and the bytes after them are read afresh
    };
    Kind kind = Kind::unknown;
    std::uint8_t character = 0;
    std::size_t length = 1;
  };
  // Code page 127 and 128 to 255 can be typed as their glyphs (the control range cannot: its
  // bytes are keys). In a set that is plain ASCII the bytes are read as UTF-8, which is what
  // a terminal sends them as there.
  Typed typed(std::string_view bytes) const;
  // Text in the set (a command line's, say) as code page 437: bytes below 128 as they are,
  // the others read as typed() reads them; nothing when a character has no code page 437 form
  // or the bytes are no text of the set.
  std::optional<std::string> programText(std::string_view bytes) const;

  // How the characters of a set of more than one byte a character are cut out of typed bytes:
  // for the start of `bytes`, a whole character (Kind::character, of `length` bytes; which one
  // is left to the forms), the start of one (incomplete), or bytes that are none (malformed).
  using Measure = std::function<Typed(std::string_view bytes)>;

  // A set of another name, where `forms[b]` holds the bytes of the glyph of code page 437 byte
  // b in that set, empty where the set lacks it or needs control bytes for it (the host
  // converts the glyphs, cp437Glyph(), into its locale's set). A glyph of one byte is shown
  // as it is, any other by its stand-in.
  // Where the host can tell the length of the set's characters (`measure`), a typed
  // character the forms lack is dropped whole and malformed bytes are one key; without it,
  // bytes that start no form are dropped one at a time.
  static GlyphSet fromForms(std::string_view codeset, const std::array<std::string, 256>& forms,
                            Measure measure = {});

 private:
  struct Tables;
  explicit GlyphSet(std::shared_ptr<const Tables> tables) : tables_(std::move(tables)) {}
  std::shared_ptr<const Tables> tables_;
};

}  // namespace platform
