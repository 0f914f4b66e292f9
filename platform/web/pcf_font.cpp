/*
 * Turns the bytes of a PCF font into glyphs with a map from code points, then draws 256 of them
 * into fixed cells. The parser reads the table directory first, then metrics, bitmaps and
 * encodings in that order, because the glyph count from the metrics sizes the bitmap offsets and
 * bounds the indices in the encodings. The byte reader and the parser report bad input through the
 * same exception, so a caller gets a whole font or none.
 */
#include "platform/web/pcf_font.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/cp437.h"

namespace platform {

namespace {

// The tables and format bits of the format (X11's pcf.h).
constexpr std::uint32_t kMetrics = 1u << 2;
constexpr std::uint32_t kBitmaps = 1u << 3;
constexpr std::uint32_t kEncodings = 1u << 5;
constexpr std::uint32_t kCompressedMetrics = 0x100;
constexpr std::uint32_t kMostSignificantByteFirst = 1u << 2;
constexpr std::uint32_t kMostSignificantBitFirst = 1u << 3;

[[noreturn]] void malformed(const std::string& why) {
  throw std::runtime_error("not a PCF font: " + why);
}

// Reads the values of one table in the byte order its format gives.
class Reader {
 public:
  Reader(std::string_view bytes, std::size_t at, bool bigEndian = false)
      : bytes_(bytes), at_(at), bigEndian_(bigEndian) {}

  std::uint32_t u32() { return take(4); }
  std::uint32_t u16() { return take(2); }
  // Narrowing to 16 bits before widening brings the sign back: 0xFFFE reads as -2.
  int s16() { return static_cast<std::int16_t>(static_cast<std::uint16_t>(take(2))); }
  std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)); }
  void bigEndian(bool on) { bigEndian_ = on; }
  std::size_t at() const { return at_; }

 private:
  std::uint32_t take(int n) {
    if (at_ + static_cast<std::size_t>(n) > bytes_.size()) malformed("a table runs past the end");
    std::uint32_t value = 0;
    for (int i = 0; i < n; ++i) {
      const auto byte = static_cast<std::uint8_t>(bytes_[at_ + static_cast<std::size_t>(i)]);
      // The bytes 0x12 0x34 give 0x1234 in big-endian order and 0x3412 in the other.
      const int shift = bigEndian_ ? 8 * (n - 1 - i) : 8 * i;
      value |= static_cast<std::uint32_t>(byte) << shift;
    }
    at_ += static_cast<std::size_t>(n);
    return value;
  }

  std::string_view bytes_;
  std::size_t at_;
  bool bigEndian_;
};

struct Table {
  std::uint32_t format = 0;
  std::size_t offset = 0;
};

// A table's own format word, which also sets the byte order of what follows it.
std::uint32_t beginTable(Reader& in) {
  const std::uint32_t format = in.u32();
  in.bigEndian((format & kMostSignificantByteFirst) != 0);
  return format;
}

}  // namespace

PcfFont PcfFont::parse(std::string_view bytes) {
  if (bytes.substr(0, 4) != std::string_view("\1fcp", 4)) malformed("no header");
  // The directory follows the four header bytes and is read with the reader's default, least
  // significant byte first; each table sets its own order later, in beginTable().
  Reader header(bytes, 4);
  const std::uint32_t count = header.u32();
  std::map<std::uint32_t, Table> tables;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t type = header.u32();
    const std::uint32_t format = header.u32();
    header.u32();  // size
    const std::uint32_t offset = header.u32();
    // A type listed twice keeps the later entry.
    tables[type] = {format, offset};
  }
  for (const std::uint32_t needed : {kMetrics, kBitmaps, kEncodings}) {
    if (tables.count(needed) == 0) malformed("a table is missing");
  }

  PcfFont font;
  Reader metrics(bytes, tables[kMetrics].offset);
  const std::uint32_t metricsFormat = beginTable(metrics);
  const bool compressed = (metricsFormat & kCompressedMetrics) != 0;
  const std::uint32_t glyphCount = compressed ? metrics.u16() : metrics.u32();
  font.glyphs_.resize(glyphCount);
  for (Glyph& g : font.glyphs_) {
    if (compressed) {
      // Compressed metrics are unsigned bytes with 0x80 standing for zero, so 0x7E means -2.
      g.left = metrics.u8() - 0x80;
      g.right = metrics.u8() - 0x80;
      g.width = metrics.u8() - 0x80;
      g.ascent = metrics.u8() - 0x80;
      g.descent = metrics.u8() - 0x80;
    } else {
      g.left = metrics.s16();
      g.right = metrics.s16();
      g.width = metrics.s16();
      g.ascent = metrics.s16();
      g.descent = metrics.s16();
      metrics.u16();  // attributes
    }
    // Columns and rows are cast to unsigned sizes below, where a negative one would become huge.
    if (g.right < g.left || g.ascent + g.descent < 0) malformed("a glyph of negative size");
  }

  Reader bitmaps(bytes, tables[kBitmaps].offset);
  const std::uint32_t bitmapFormat = beginTable(bitmaps);
  if (bitmaps.u32() != glyphCount) malformed("the bitmaps do not match the metrics");
  std::vector<std::uint32_t> offsets(glyphCount);
  for (std::uint32_t& offset : offsets) offset = bitmaps.u32();
  std::uint32_t sizes[4] = {};
  for (std::uint32_t& size : sizes) size = bitmaps.u32();
  const std::size_t data = bitmaps.at();
  // Two bits of the format give the row padding and two others the unit whose bytes may be
  // swapped, both as powers of two: a field of 2 means 4 bytes.
  const std::size_t pad = std::size_t{1} << (bitmapFormat & 3);
  const std::size_t unit = std::size_t{1} << ((bitmapFormat >> 4) & 3);
  const bool msbFirst = (bitmapFormat & kMostSignificantBitFirst) != 0;
  const bool byteOrderMatchesBits = ((bitmapFormat & kMostSignificantByteFirst) != 0) == msbFirst;
  if (data + sizes[bitmapFormat & 3] > bytes.size()) malformed("the bitmaps run past the end");
  for (std::uint32_t i = 0; i < glyphCount; ++i) {
    Glyph& g = font.glyphs_[i];
    const int columns = g.right - g.left;
    const int rows = g.ascent + g.descent;
    // Bytes per row, rounded up to the padding: 12 columns padded to 4 bytes give (12 + 31) / 32 *
    // 4 = 4.
    const std::size_t stride = (static_cast<std::size_t>(columns) + 8 * pad - 1) / (8 * pad) * pad;
    g.pixels.assign(static_cast<std::size_t>(columns * rows), false);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        std::size_t byte = static_cast<std::size_t>(c) / 8;
        // Where the bytes' order differs from the bits', the bytes of each unit are reversed.
        if (!byteOrderMatchesBits && unit > 1) byte = byte / unit * unit + (unit - 1 - byte % unit);
        const std::size_t at = data + offsets[i] + static_cast<std::size_t>(r) * stride + byte;
        if (at >= bytes.size()) malformed("a glyph runs past the end");
        const auto bits = static_cast<std::uint8_t>(bytes[at]);
        // Column 10 is the third pixel of its byte: bit 5 when the most significant bit comes
        // first, else bit 2.
        const int bit = msbFirst ? 7 - c % 8 : c % 8;
        g.pixels[static_cast<std::size_t>(r * columns + c)] = ((bits >> bit) & 1) != 0;
      }
    }
  }

  Reader encodings(bytes, tables[kEncodings].offset);
  beginTable(encodings);
  const int firstLow = encodings.s16();
  const int lastLow = encodings.s16();
  const int firstHigh = encodings.s16();
  const int lastHigh = encodings.s16();
  encodings.s16();  // the default glyph
  // The table is a grid, one row of low bytes for each high byte. A cell takes two bytes even
  // where 0xFFFF marks it as empty, so the index has to be read before the cell is skipped, or all
  // later cells would shift.
  for (int high = firstHigh; high <= lastHigh; ++high) {
    for (int low = firstLow; low <= lastLow; ++low) {
      const std::uint32_t index = encodings.u16();
      if (index == 0xFFFF) continue;
      if (index >= glyphCount) malformed("an encoding names no glyph");
      // High byte 0x25 and low byte 0x02 make the code point 0x2502.
      font.encoding_[static_cast<char32_t>(high << 8 | low)] = index;
    }
  }
  return font;
}

const PcfFont::Glyph* PcfFont::glyph(char32_t point) const {
  const auto found = encoding_.find(point);
  return found == encoding_.end() ? nullptr : &glyphs_[found->second];
}

PageFont pageFontOf(const PcfFont& font, std::vector<int>& missing) {
  PageFont cells{};
  // The baseline lies as far down the cell as the tallest glyph above it needs.
  int baseline = 0;
  int below = 0;
  for (int b = 0; b < 256; ++b) {
    if (const PcfFont::Glyph* g = font.glyph(cp437GlyphPoint(static_cast<std::uint8_t>(b)))) {
      baseline = std::max(baseline, g->ascent);
      below = std::max(below, g->descent);
    }
  }
  // Spare rows are shared out above and below, an odd one going below: with 10 rows above the
  // baseline and 3 below it, 3 are left over and the baseline moves from 10 to 11. When the glyphs
  // need more than the cell has, it stays put and those that overrun the cell are reported as
  // missing.
  baseline += std::max(0, (kCellHeight - baseline - below) / 2);
  for (int b = 0; b < 256; ++b) {
    const PcfFont::Glyph* g = font.glyph(cp437GlyphPoint(static_cast<std::uint8_t>(b)));
    const int top = g != nullptr ? baseline - g->ascent : 0;
    if (g == nullptr || g->left < 0 || g->right > kCellWidth || top < 0 ||
        top + g->ascent + g->descent > kCellHeight) {
      missing.push_back(b);
      continue;
    }
    for (int r = 0; r < g->ascent + g->descent; ++r) {
      std::uint8_t row = 0;
      for (int c = 0; c < g->right - g->left; ++c) {
        // The fit check above keeps left + c within 0 to 7, so the bit stays in the byte: left 1
        // and column 2 set 0x10.
        if (g->at(r, c)) row = static_cast<std::uint8_t>(row | (0x80 >> (g->left + c)));
      }
      cells[static_cast<std::size_t>(b * kCellHeight + top + r)] = row;
    }
  }
  return cells;
}

}  // namespace platform
