/*
 * Draws a two-line picture from a bitmap font and packs pictures as PNG and icon files, built in
 * memory as byte strings. The pixels of appIcon go through pngFile, which has them compressed by
 * the `deflate` it is given, and icoFile wraps such PNGs behind a directory. storedZlib can serve
 * as that `deflate` without a compressor. PNG and zlib put the high byte of a number first, the
 * icon directory and the lengths of stored blocks the low byte, hence two helpers for writing
 * numbers.
 */
#include "platform/web/app_icon.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

namespace platform {

namespace {

struct Rgb {
  std::uint8_t r, g, b;
};

constexpr Rgb kRed{0xaa, 0x00, 0x00};
constexpr Rgb kWhite{0xff, 0xff, 0xff};
constexpr Rgb kBlack{0x00, 0x00, 0x00};
constexpr Rgb kLightCyan{0x55, 0xff, 0xff};

constexpr int kIconCells = 4;  // cells across, two rows of them: 32 x 32 font pixels
constexpr int kIconSize = kIconCells * kCellWidth;

void putBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((value >> shift) & 0xff));
}

void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The length counts the data alone, but the checksum covers the type as well, so both are joined
// before crc32 sees them. An empty chunk still has a length of 0, its type and a checksum.
void chunk(std::string& out, std::string_view type, const std::string& data) {
  putBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::string typed(type);
  typed += data;
  out += typed;
  putBigEndian(out, crc32(typed));
}

}  // namespace

std::uint32_t crc32(const std::string& bytes) {
  // Built once, at the first call: each entry is what eight single-bit steps make of one byte
  // value, so the loop below takes a whole byte at a time.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xedb88320U ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Starting from all ones makes leading zero bytes count. The final inversion gives 0 for empty
  // input.
  std::uint32_t c = 0xffffffffU;
  for (const char byte : bytes) c = table[(c ^ static_cast<std::uint8_t>(byte)) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffU;
}

std::uint32_t adler32(const std::string& bytes) {
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const char byte : bytes) {
    // The cast matters where char is signed: bytes from 0x80 up would otherwise be subtracted. For
    // the single byte 97 both sums end at 98, giving 0x00620062.
    a = (a + static_cast<std::uint8_t>(byte)) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

RgbImage appIcon(const PageFont& font, int scale) {
  if (scale < 1) throw std::invalid_argument("an icon's scale is at least 1");
  RgbImage image{kIconSize * scale, kIconSize * scale, {}};
  image.pixels.resize(static_cast<std::size_t>(image.width * image.height * 3));
  struct Line {
    std::string_view text;
    Rgb ink, paper;
  };
  const std::array<Line, 2> lines = {{{" QB ", kWhite, kRed}, {"2000", kLightCyan, kBlack}}};
  for (int y = 0; y < kIconSize; ++y) {
    // The square takes exactly two lines of text, as kIconSize is twice kCellHeight. A larger
    // kIconCells would need more lines and longer texts, or the indexes here run past their ends.
    const Line& line = lines[static_cast<std::size_t>(y / kCellHeight)];
    for (int x = 0; x < kIconSize; ++x) {
      const auto character =
          static_cast<std::uint8_t>(line.text[static_cast<std::size_t>(x / kCellWidth)]);
      // The font has one byte for each pixel row of a character, kCellHeight of them in a run,
      // with the leftmost pixel in the top bit. Row 5 of "Q" (81) is byte 81 * 16 + 5 = 1301.
      const std::uint8_t bits =
          font[static_cast<std::size_t>(character * kCellHeight + y % kCellHeight)];
      const Rgb colour = (bits & (0x80 >> (x % kCellWidth))) != 0 ? line.ink : line.paper;
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) {
          // Each font pixel becomes a square of scale x scale pixels. At scale 2 the image is 64
          // wide, so font pixel x = 3, y = 1 with dy = 1, dx = 0 starts at ((2 + 1) * 64 + 6) * 3
          // = 594.
          const auto at =
              static_cast<std::size_t>(((y * scale + dy) * image.width + x * scale + dx) * 3);
          image.pixels[at] = colour.r;
          image.pixels[at + 1] = colour.g;
          image.pixels[at + 2] = colour.b;
        }
      }
    }
  }
  return image;
}

std::string storedZlib(const std::string& bytes) {
  std::string zlib = "\x78\x01";
  // A stored block gives its length in 16 bits, so longer data is split: 70000 bytes become blocks
  // of 65535 and 4465.
  constexpr std::size_t kBlock = 65535;
  std::size_t at = 0;
  // The test comes last so that empty input still gets one block, of length 0 and marked as the
  // last, which a reader needs to find the end.
  do {
    const std::size_t length = std::min(kBlock, bytes.size() - at);
    const bool last = at + length >= bytes.size();
    zlib.push_back(last ? '\x01' : '\x00');
    putLittleEndian(zlib, static_cast<std::uint32_t>(length), 2);
    // The length again with its bits inverted, which a reader compares with the first.
    putLittleEndian(zlib, static_cast<std::uint32_t>(~length & 0xffff), 2);
    zlib.append(bytes, at, length);
    at += length;
  } while (at < bytes.size());
  // Taken over the bytes before they were split, without the block headers.
  putBigEndian(zlib, adler32(bytes));
  return zlib;
}

std::string pngFile(const RgbImage& image, const Deflate& deflate) {
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  putBigEndian(header, static_cast<std::uint32_t>(image.width));
  putBigEndian(header, static_cast<std::uint32_t>(image.height));
  // The explicit 5 keeps the zero bytes: built from the literal alone, the string would stop after
  // the second byte.
  header +=
      std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  chunk(out, "IHDR", header);

  // The rows, each after its filter byte (none), as zlib data in stored blocks.
  std::string raw;
  const auto rowBytes = static_cast<std::size_t>(image.width * 3);
  for (int y = 0; y < image.height; ++y) {
    // The filter byte belongs to the compressed data, so a picture 32 pixels wide takes 97 bytes a
    // row, not 96.
    raw.push_back('\0');
    raw.append(
        reinterpret_cast<const char*>(image.pixels.data()) + static_cast<std::size_t>(y) * rowBytes,
        rowBytes);
  }
  chunk(out, "IDAT", deflate(raw));
  chunk(out, "IEND", "");
  return out;
}

std::string icoFile(const std::vector<RgbImage>& images, const Deflate& deflate) {
  std::string out;
  putLittleEndian(out, 0, 2);  // reserved
  putLittleEndian(out, 1, 2);  // an icon
  putLittleEndian(out, static_cast<std::uint32_t>(images.size()), 2);
  // All PNGs are made before the directory is written, since its entries hold their sizes and
  // offsets.
  std::vector<std::string> pngs;
  for (const RgbImage& image : images) {
    // The directory has one byte for a side, where 0 stands for 256; anything larger would be cut
    // to a wrong size.
    if (image.width > 256 || image.height > 256)
      throw std::invalid_argument("an icon of at most 256 x 256");
    pngs.push_back(pngFile(image, deflate));
  }
  // The first PNG follows the 6-byte header and a 16-byte entry for each image: with three images
  // it starts at 54.
  std::size_t offset = 6 + 16 * images.size();
  for (std::size_t i = 0; i < images.size(); ++i) {
    out.push_back(static_cast<char>(images[i].width & 0xff));  // 256 is written as 0
    out.push_back(static_cast<char>(images[i].height & 0xff));
    out.push_back('\0');          // no palette
    out.push_back('\0');          // reserved
    putLittleEndian(out, 1, 2);   // colour planes
    putLittleEndian(out, 24, 2);  // bits a pixel
    putLittleEndian(out, static_cast<std::uint32_t>(pngs[i].size()), 4);
    putLittleEndian(out, static_cast<std::uint32_t>(offset), 4);
    offset += pngs[i].size();
  }
  // In the order of the entries, with nothing between them, as the offsets were added up.
  for (const std::string& png : pngs) out += png;
  return out;
}

}  // namespace platform
