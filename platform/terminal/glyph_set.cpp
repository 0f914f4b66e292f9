#include "platform/terminal/glyph_set.h"

#include <array>
#include <vector>

#include "platform/cp437.h"
#include "platform/host_text.h"

namespace platform {

namespace {

// The ASCII stand-in of every code page 437 byte, 32 a row: the letters without their marks,
// lines and corners of boxes as - = | +, blocks and shades as #, arrows as < > ^ v.
constexpr std::string_view kStandIns =
    " oO*****#o#*****><|!PS-|^v><L-^v"   // 0x00: faces, suits, notes, arrows
    " !\"#$%&'()*+,-./0123456789:;<=>?"  // 0x20: ASCII as it is
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"   // 0x7F: the house
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"   // 0x80: letters with marks, currencies
    "aiounNao?--//!<>###|++++++|+++++"   // 0xA0: ... shades, box lines and corners
    "++++-++++++++=+++++++++++++#####"   // 0xC0: box lines and corners, blocks
    "asGpSsutFTOd8fen=+><()/~o..vn2# ";  // 0xE0: Greek, mathematics, square, blank
static_assert(kStandIns.size() == 256);

}  // namespace

struct GlyphSet::Tables {
  std::string codeset = "UTF-8";
  bool utf8 = true;
  bool asciiOnly = false;  // no glyph beyond ASCII: typed bytes are read as UTF-8
  std::array<std::string, 256> glyphs;
  std::array<bool, 256> own{};  // whether glyphs[b] is b's own glyph rather than its stand-in
  // The typed forms: the bytes of each glyph of 127 and 128-255 that the set has.
  std::vector<std::pair<std::string, std::uint8_t>> typed;
  Measure measure;  // the length of the set's characters, where the host can tell it
};

GlyphSet::GlyphSet() : tables_(nullptr) {}

bool GlyphSet::utf8() const { return tables_ == nullptr || tables_->utf8; }

const std::string& GlyphSet::codeset() const {
  static const std::string kUtf8 = "UTF-8";
  return tables_ == nullptr ? kUtf8 : tables_->codeset;
}

std::string_view GlyphSet::glyph(std::uint8_t byte) const {
  return tables_ == nullptr ? cp437Glyph(byte) : std::string_view(tables_->glyphs[byte]);
}

bool GlyphSet::hasGlyph(std::uint8_t byte) const {
  return tables_ == nullptr || tables_->utf8 || tables_->own[byte];
}

char GlyphSet::standIn(std::uint8_t byte) { return kStandIns[byte]; }

GlyphSet GlyphSet::fromForms(std::string_view codeset, const std::array<std::string, 256>& forms,
                             Measure measure) {
  auto tables = std::make_shared<Tables>();
  tables->codeset = std::string(codeset);
  tables->measure = std::move(measure);
  tables->utf8 = false;
  bool beyondAscii = false;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const std::string& bytes = forms[byte];
    if (!bytes.empty() && static_cast<std::uint8_t>(bytes[0]) >= 0x80) {
      beyondAscii = true;
      if (b >= 127) tables->typed.emplace_back(bytes, byte);
    }
    // Characters of more than one byte in such a set (Japanese, Chinese, Korean ones) take two
    // columns on the terminals that use it, where a cell of the screen has one.
    tables->own[byte] = bytes.size() == 1;
    tables->glyphs[byte] = tables->own[byte] ? bytes : std::string(1, kStandIns[byte]);
  }
  tables->asciiOnly = !beyondAscii;
  return GlyphSet(std::move(tables));
}

GlyphSet::Typed GlyphSet::typed(std::string_view bytes) const {
  Typed result;
  if (bytes.empty()) return result;
  if (utf8() || tables_->asciiOnly) {
    const Utf8Character start = utf8Character(bytes);
    result.length = start.length;
    if (start.kind == Utf8Character::Kind::incomplete) {
      result.kind = Typed::Kind::incomplete;
    } else if (start.kind == Utf8Character::Kind::malformed) {
      result.kind = Typed::Kind::malformed;
    } else if (const std::optional<std::uint8_t> byte = cp437Byte(start.point);
               byte && *byte >= 0x7F) {
      // 127 and the upper half, typed as their glyphs.
      result.kind = Typed::Kind::character;
      result.character = *byte;
    }
    return result;
  }
  if (tables_->measure) {
    const Typed start = tables_->measure(bytes);
    if (start.kind != Typed::Kind::character) return start;
    result.length = start.length;
    const std::string_view form = bytes.substr(0, start.length);
    for (const auto& [known, character] : tables_->typed) {
      if (known == form) return {Typed::Kind::character, character, start.length};
    }
    return result;
  }
  bool partOfOne = false;
  for (const auto& [form, character] : tables_->typed) {
    if (bytes.starts_with(form)) {
      result.kind = Typed::Kind::character;
      result.character = character;
      result.length = form.size();
      return result;
    }
    if (form.starts_with(bytes)) partOfOne = true;
  }
  if (partOfOne) result.kind = Typed::Kind::incomplete;
  return result;
}

std::optional<std::string> GlyphSet::programText(std::string_view bytes) const {
  std::string text;
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<std::uint8_t>(bytes[i]) < 0x80) {
      text += bytes[i++];
      continue;
    }
    const Typed character = typed(bytes.substr(i));
    if (character.kind != Typed::Kind::character) return std::nullopt;
    text += static_cast<char>(character.character);
    i += character.length;
  }
  return text;
}

}  // namespace platform
