/*
 * Checks the reading of PCF fonts by writing font files in memory and comparing what comes back.
 * `PcfWriter` turns `Drawn` glyphs into metrics, bitmap and encoding tables in the byte order, bit
 * order and padding of a `Layout`, with a directory of their offsets in front. The same glyphs go
 * through six layouts, so a misread order or padding shows up as a wrong pixel. The remaining
 * tests expect damaged files to be refused, and check the 16-row cells that `pageFontOf` makes
 * from a parsed font.
 */
#include "platform/web/pcf_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::PcfFont;

// A glyph to write: its metrics and its rows, "#" for ink.
struct Drawn {
  char32_t point;
  // Counted from the glyph's origin on the baseline: the bitmap is `right - left` columns by
  // `ascent + descent` rows. `rows` must have that shape, as the writer indexes it unchecked. The
  // face's 1, 6, 3, 1 make five columns by four rows.
  int left, right, ascent, descent;
  std::vector<std::string> rows;
};

// How a font file is laid out: the byte and bit order, the padding of each bitmap row (in
// bytes, 1 to 8) and the unit the bytes are swapped in, and whether the metrics are packed.
struct Layout {
  bool bigEndian = true;
  bool msbFirst = true;
  int pad = 4;
  // Must divide `pad`, because the swap in `bitmapsTable` walks each padded row in whole units.
  int unit = 1;
  bool compressed = true;
};

// Writes a font file in X11's format (pcf.h) holding `glyphs`.
class PcfWriter {
 public:
  explicit PcfWriter(const Layout& layout) : layout_(layout) {}

  std::string write(const std::vector<Drawn>& glyphs) {
    std::string metrics = metricsTable(glyphs);
    std::string bitmaps = bitmapsTable(glyphs);
    std::string encodings = encodingsTable(glyphs);
    std::string file = "\1fcp";
    // Signature, count, directory and each table's leading format word go low byte first whatever
    // the layout, since the byte order is itself told by the format word. What follows that word
    // goes through `put`.
    append(file, 3, 4, false);
    // The tables begin after 8 bytes of signature and count and three 16-byte entries, at 56. With
    // the default layout `kGlyphs` gives 21 bytes of metrics, so the bitmaps begin at 77, with no
    // filling between.
    std::size_t offset = 8 + 3 * 16;
    for (const auto& [type, table] : {std::pair{4u, &metrics}, {8u, &bitmaps}, {32u, &encodings}}) {
      append(file, type, 4, false);
      append(file, formatWord(type), 4, false);
      append(file, table->size(), 4, false);
      append(file, offset, 4, false);
      offset += table->size();
    }
    // Must be the order of the directory loop, which added up the offsets.
    return file + metrics + bitmaps + encodings;
  }

 private:
  std::uint32_t formatWord(std::uint32_t type) const {
    std::uint32_t format = layout_.bigEndian ? 4u : 0u;
    if (type == 4 && layout_.compressed) format |= 0x100;
    if (type == 8) {
      // The padding goes in the low two bits and the unit in bits 4 and 5, both as powers of two.
      // The default layout gives 4 | 2 | 8 = 0x0E; high byte first, low bit first with pad and
      // unit 4 gives 4 | 2 | 0x20 = 0x26.
      format |= static_cast<std::uint32_t>(log2(layout_.pad)) | (layout_.msbFirst ? 8u : 0u) |
                (static_cast<std::uint32_t>(log2(layout_.unit)) << 4);
    }
    return format;
  }
  static int log2(int n) { return n == 1 ? 0 : n == 2 ? 1 : n == 4 ? 2 : 3; }

  void append(std::string& out, std::uint64_t value, int bytes, bool big) const {
    for (int i = 0; i < bytes; ++i) {
      const int shift = big ? 8 * (bytes - 1 - i) : 8 * i;
      out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
  }
  void put(std::string& out, std::uint64_t value, int bytes) const {
    append(out, value, bytes, layout_.bigEndian);
  }

  std::string metricsTable(const std::vector<Drawn>& glyphs) const {
    std::string t;
    append(t, formatWord(4), 4, false);
    put(t, glyphs.size(), layout_.compressed ? 2 : 4);
    for (const Drawn& g : glyphs) {
      const int values[] = {g.left, g.right, g.right - g.left, g.ascent, g.descent};
      for (int v : values) {
        if (layout_.compressed) {
          // A packed metric is one byte offset by 0x80, so only -128 to 127 fits: an ascent of 12
          // is stored as 0x8C.
          t.push_back(static_cast<char>(v + 0x80));
        } else {
          put(t, static_cast<std::uint16_t>(v), 2);
        }
      }
      // The attributes, a sixth field found only in the full form: 12 bytes a glyph against 5
      // packed.
      if (!layout_.compressed) put(t, 0, 2);
    }
    return t;
  }

  std::string bitmapsTable(const std::vector<Drawn>& glyphs) const {
    std::string data;
    std::vector<std::size_t> offsets;
    for (const Drawn& g : glyphs) {
      offsets.push_back(data.size());
      const int columns = g.right - g.left;
      // Rounds the row up to whole pads: the house's 10 columns take (10 + 31) / 32 * 4 = 4 bytes
      // at pad 4, but (10 + 7) / 8 = 2 at pad 1.
      const int stride = (columns + 8 * layout_.pad - 1) / (8 * layout_.pad) * layout_.pad;
      for (const std::string& row : g.rows) {
        std::string bytes(static_cast<std::size_t>(stride), '\0');
        for (int c = 0; c < columns; ++c) {
          if (row[static_cast<std::size_t>(c)] != '#') continue;
          // Column 9 falls in byte 1, as bit 6 with the high bit first and bit 1 with the low bit
          // first.
          const int bit = layout_.msbFirst ? 7 - c % 8 : c % 8;
          bytes[static_cast<std::size_t>(c / 8)] |= static_cast<char>(1 << bit);
        }
        // Where the byte order is not the bit order, the bytes of each unit are reversed.
        if (layout_.bigEndian != layout_.msbFirst && layout_.unit > 1) {
          for (std::size_t u = 0; u < bytes.size(); u += static_cast<std::size_t>(layout_.unit)) {
            std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(u),
                         bytes.begin() + static_cast<std::ptrdiff_t>(u) + layout_.unit);
          }
        }
        data += bytes;
      }
    }
    std::string t;
    append(t, formatWord(8), 4, false);
    put(t, glyphs.size(), 4);
    for (std::size_t o : offsets) put(t, o, 4);
    // The format has a size for each of the four paddings; all are given the size of the data as
    // written here.
    for (int i = 0; i < 4; ++i) put(t, data.size(), 4);
    return t + data;
  }

  std::string encodingsTable(const std::vector<Drawn>& glyphs) const {
    // The table is a full rectangle of low by high bytes. For `kGlyphs` (0x0041, 0x263A, 0x2302)
    // low runs from 0x02 to 0x41 and high from 0x00 to 0x26: 64 * 39 = 2496 entries for three
    // glyphs.
    int lowMin = 255, lowMax = 0, highMin = 255, highMax = 0;
    for (const Drawn& g : glyphs) {
      lowMin = std::min(lowMin, static_cast<int>(g.point & 0xFF));
      lowMax = std::max(lowMax, static_cast<int>(g.point & 0xFF));
      highMin = std::min(highMin, static_cast<int>(g.point >> 8));
      highMax = std::max(highMax, static_cast<int>(g.point >> 8));
    }
    std::string t;
    append(t, formatWord(32), 4, false);
    for (int v : {lowMin, lowMax, highMin, highMax, 0}) put(t, static_cast<std::uint64_t>(v), 2);
    for (int high = highMin; high <= highMax; ++high) {
      for (int low = lowMin; low <= lowMax; ++low) {
        // Marks a code point inside the rectangle that has no glyph.
        std::uint16_t index = 0xFFFF;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
          if (glyphs[i].point == static_cast<char32_t>(high << 8 | low))
            index = static_cast<std::uint16_t>(i);
        }
        put(t, index, 2);
      }
    }
    return t;
  }

  Layout layout_;
};

// A full cell for "A", a small glyph on the baseline for the face (CP437's 0x01), and a glyph
// of ten columns, wider than a cell, for the house (0x7F).
const std::vector<Drawn> kGlyphs = {
    {U'A',
     0,
     8,
     12,
     4,
     {"........", "...##...", "..#..#..", ".#....#.", ".#....#.", ".######.", ".#....#.",
      ".#....#.", ".#....#.", ".#....#.", "........", "........", "........", "........",
      "........", "#......#"}},
    {U'\u263A', 1, 6, 3, 1, {"#...#", ".###.", "#...#", "#####"}},
    {U'\u2302', 0, 10, 2, 0, {"#........#", ".########."}},
};

class PcfFontLayouts : public testing::TestWithParam<Layout> {};

TEST_P(PcfFontLayouts, GlyphsReadBackPixelForPixel) {
  const PcfFont font = PcfFont::parse(PcfWriter(GetParam()).write(kGlyphs));
  for (const Drawn& drawn : kGlyphs) {
    const PcfFont::Glyph* glyph = font.glyph(drawn.point);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->left, drawn.left);
    EXPECT_EQ(glyph->right, drawn.right);
    EXPECT_EQ(glyph->ascent, drawn.ascent);
    EXPECT_EQ(glyph->descent, drawn.descent);
    for (int r = 0; r < drawn.ascent + drawn.descent; ++r) {
      std::string row;
      for (int c = 0; c < drawn.right - drawn.left; ++c) row.push_back(glyph->at(r, c) ? '#' : '.');
      EXPECT_EQ(row, drawn.rows[static_cast<std::size_t>(r)]) << "row " << r;
    }
  }
  // 0x42 is one past the highest low byte in the encodings, 0x41, so this looks outside the
  // rectangle.
  EXPECT_EQ(font.glyph(U'B'), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PcfFontLayouts,
                         testing::Values(Layout{}, Layout{false, false, 1, 1, false},
                                         Layout{false, true, 4, 1, true},
                                         Layout{true, false, 4, 4, true},
                                         Layout{false, true, 2, 2, false},
                                         Layout{true, true, 8, 1, true}),
                         [](const testing::TestParamInfo<Layout>& p) {
                           const Layout& l = p.param;
                           // Names have to be unique and alphanumeric for the test framework; the
                           // default layout is "MsbyteMsbitPad4Unit1Packed".
                           return std::string(l.bigEndian ? "Msbyte" : "Lsbyte") +
                                  (l.msbFirst ? "Msbit" : "Lsbit") + "Pad" + std::to_string(l.pad) +
                                  "Unit" + std::to_string(l.unit) +
                                  (l.compressed ? "Packed" : "Full");
                         });

TEST(PcfFont, BytesThatAreNoFontAreRefused) {
  const std::string good = PcfWriter(Layout{}).write(kGlyphs);
  EXPECT_THROW(PcfFont::parse(""), std::runtime_error);
  EXPECT_THROW(PcfFont::parse("\1fcq" + good.substr(4)), std::runtime_error);
  // Takes the end off the encodings, the last table, while the directory still gives its full
  // size.
  EXPECT_THROW(PcfFont::parse(good.substr(0, good.size() - 10)), std::runtime_error);
  // Keeps the 56 bytes of header and directory and just the format word of the metrics.
  EXPECT_THROW(PcfFont::parse(good.substr(0, 60)), std::runtime_error);
}

TEST(PcfFont, ThePageFontHasEachGlyphOnOneBaselineAndNamesWhatIsMissing) {
  std::vector<int> missing;
  const platform::PageFont cells =
      platform::pageFontOf(PcfFont::parse(PcfWriter(Layout{}).write(kGlyphs)), missing);
  // The house is wider than a cell; every byte but 'A' and the face has no glyph at all.
  EXPECT_EQ(missing.size(), 254u);
  // 254 is the 256 codes less 'A' and the face; the house counts as missing although the font
  // holds a glyph for it.
  EXPECT_NE(std::find(missing.begin(), missing.end(), 0x7F), missing.end());
  EXPECT_EQ(std::find(missing.begin(), missing.end(), 0x01), missing.end());
  // Sixteen bytes a code, top row first, with the leftmost pixel in the high bit: "...##..." is
  // 0x18.
  const auto row = [&](int byte, int r) { return cells[static_cast<std::size_t>(byte * 16 + r)]; };
  EXPECT_EQ(row('A', 1), 0x18);
  EXPECT_EQ(row('A', 15), 0x81);
  // The face: 3 rows above the baseline (row 12 of the cell, after 'A's 12) and 1 below, one
  // column in from the left.
  EXPECT_EQ(row(0x01, 8), 0x00);
  // Columns 1 and 5 are inked: 0x40 | 0x04.
  EXPECT_EQ(row(0x01, 9), 0x44);   // #...# from column 1
  EXPECT_EQ(row(0x01, 10), 0x38);  // .###.
  EXPECT_EQ(row(0x01, 12), 0x7C);  // #####, below the baseline
  EXPECT_EQ(row(0x01, 13), 0x00);
  // A glyph too wide leaves its cell blank instead of being cropped to eight columns.
  for (int r = 0; r < 16; ++r) EXPECT_EQ(row(0x7F, r), 0x00);
}

}  // namespace
