#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace platform {

// A bitmap font in X11's Portable Compiled Format, the form Debian ships its bitmap fonts in
// (xfonts-terminus among them), with its glyphs by Unicode code point. Read at build time, to
// make the page's font.
class PcfFont {
 public:
  struct Glyph {
    int left = 0;     // the ink's left edge from the origin
    int right = 0;    // and its right edge
    int width = 0;    // the advance
    int ascent = 0;   // rows above the baseline
    int descent = 0;  // rows below it
    // One row after another, right - left pixels each, the leftmost pixel first.
    std::vector<bool> pixels;
    bool at(int row, int column) const {
      return pixels[static_cast<std::size_t>(row * (right - left) + column)];
    }
  };

  // Reads a font from the bytes of a .pcf file (not compressed); throws std::runtime_error for
  // bytes that are no such font.
  static PcfFont parse(std::string_view bytes);

  // The glyph for a code point of a font encoded in Unicode (ISO 10646), or nullptr.
  const Glyph* glyph(char32_t point) const;

 private:
  std::vector<Glyph> glyphs_;
  std::map<char32_t, std::size_t> encoding_;
};

// The font of the page: the 256 glyphs of code page 437 in cells of 8 x 16 pixels, 16 bytes a
// glyph, one byte a row from the top, its top bit the leftmost pixel.
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;
using PageFont = std::array<std::uint8_t, 256 * kCellHeight>;

// Draws the page's font from `font`: each glyph in its cell, on the baseline the tallest
// glyphs fit. The bytes whose glyph the font lacks, or whose glyph does not fit in the cell,
// go into `missing` (their cells stay blank).
PageFont pageFontOf(const PcfFont& font, std::vector<int>& missing);

}  // namespace platform
