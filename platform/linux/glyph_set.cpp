#include "platform/linux/glyph_set.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "platform/linux/cp437.h"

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

std::string upperNoDashes(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

bool isUtf8Name(std::string_view codeset) { return upperNoDashes(codeset) == "UTF8"; }

std::size_t utf8Length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// A glyph converted from UTF-8 into `converter`'s set; empty when the set lacks it (or would
// need control bytes for it, as sets that shift between tables do).
std::string convert(iconv_t converter, std::string_view utf8) {
  std::string input(utf8);
  char out[16];
  char* in = input.data();
  std::size_t inLeft = input.size();
  char* to = out;
  std::size_t outLeft = sizeof out;
  ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (::iconv(converter, &in, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1) ||
      inLeft != 0) {
    return {};
  }
  // The shift back to the initial state, where the set has one.
  if (::iconv(converter, nullptr, nullptr, &to, &outLeft) == static_cast<std::size_t>(-1)) {
    return {};
  }
  std::string bytes(out, static_cast<std::size_t>(to - out));
  for (char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b < 0x20 || b == 0x7F) return {};
  }
  return bytes;
}

}  // namespace

struct GlyphSet::Tables {
  std::string codeset = "UTF-8";
  bool utf8 = true;
  bool asciiOnly = false;  // no glyph beyond ASCII: typed bytes are read as UTF-8
  std::array<std::string, 256> glyphs;
  // The typed forms: the bytes of each glyph of 127 and 128-255 that the set has.
  std::vector<std::pair<std::string, std::uint8_t>> typed;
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

char GlyphSet::standIn(std::uint8_t byte) { return kStandIns[byte]; }

GlyphSet GlyphSet::forCodeset(std::string_view codeset) {
  if (isUtf8Name(codeset)) return GlyphSet();
  auto tables = std::make_shared<Tables>();
  tables->codeset = std::string(codeset);
  tables->utf8 = false;
  const iconv_t converter = ::iconv_open(tables->codeset.c_str(), "UTF-8");
  bool beyondAscii = false;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    std::string bytes;
    if (converter != reinterpret_cast<iconv_t>(-1)) bytes = convert(converter, cp437Glyph(byte));
    if (!bytes.empty() && static_cast<std::uint8_t>(bytes[0]) >= 0x80) {
      beyondAscii = true;
      if (b >= 127) tables->typed.emplace_back(bytes, byte);
    }
    // Characters of more than one byte in such a set (Japanese, Chinese, Korean ones) take two
    // columns on the terminals that use it, where a cell of the screen has one.
    tables->glyphs[byte] = bytes.size() == 1 ? bytes : std::string(1, kStandIns[byte]);
  }
  if (converter != reinterpret_cast<iconv_t>(-1)) ::iconv_close(converter);
  tables->asciiOnly = !beyondAscii;
  return GlyphSet(std::move(tables));
}

GlyphSet::Typed GlyphSet::typed(std::string_view bytes) const {
  Typed result;
  if (bytes.empty()) return result;
  if (utf8() || tables_->asciiOnly) {
    const std::size_t length = utf8Length(static_cast<std::uint8_t>(bytes[0]));
    if (length == 0) return result;  // not the start of a character: dropped
    if (bytes.size() < length) {
      result.kind = Typed::Kind::incomplete;
      return result;
    }
    result.length = length;
    const std::string_view glyph = bytes.substr(0, length);
    for (int c = 127; c <= 255; ++c) {
      if (cp437Glyph(static_cast<std::uint8_t>(c)) == glyph) {
        result.kind = Typed::Kind::character;
        result.character = static_cast<std::uint8_t>(c);
        break;
      }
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

std::string localeCodeset(std::string_view lcAll, std::string_view lcCtype, std::string_view lang) {
  const std::string_view chosen = !lcAll.empty() ? lcAll : !lcCtype.empty() ? lcCtype : lang;
  const std::string name(chosen.empty() ? std::string_view("C") : chosen);
  // The locale is looked up, and the program's own put back at once (the program runs in the
  // C locale). Not with newlocale(), which loses memory in glibc when LOCPATH is set.
  const char* current = ::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current != nullptr ? current : "C";
  if (::setlocale(LC_CTYPE, name.c_str()) != nullptr) {
    std::string codeset = ::nl_langinfo(CODESET);
    ::setlocale(LC_CTYPE, previous.c_str());
    return codeset;
  }
  // Not installed: its name tells the set, as in language_TERRITORY.SET@modifier.
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return "ANSI_X3.4-1968";
  return name.substr(dot + 1, name.find('@', dot) - dot - 1);
}

std::string environmentCodeset() {
  auto env = [](const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view{} : std::string_view{value};
  };
  return localeCodeset(env("LC_ALL"), env("LC_CTYPE"), env("LANG"));
}

}  // namespace platform
