#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/web/pcf_font.h"

namespace platform {

// A picture of 8-bit red, green and blue pixels, row by row from the top.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width x height x 3
};

// The page's icon, drawn with the page's own font in the PC's colours as a corner of its
// screen: "QB" white on the red of the title bar over "2000" in light cyan on black, 32 x 32
// font pixels, each `scale` x `scale` pixels.
RgbImage appIcon(const PageFont& font, int scale);

// Makes zlib data (RFC 1950) of bytes.
using Deflate = std::function<std::string(const std::string&)>;

// zlib data of the bytes stored without compression, which the format allows.
std::string storedZlib(const std::string& bytes);

// The image as a PNG file (8-bit RGB, not interlaced), its pixels' data made by `deflate`.
std::string pngFile(const RgbImage& image, const Deflate& deflate = storedZlib);

// PNG files as one Windows icon file (.ico, the form of a favicon), each of at most 256 x 256.
std::string icoFile(const std::vector<RgbImage>& images, const Deflate& deflate = storedZlib);

// The checksums the formats use: CRC-32 (ISO 3309, as in PNG) and zlib's Adler-32.
std::uint32_t crc32(const std::string& bytes);
std::uint32_t adler32(const std::string& bytes);

}  // namespace platform
