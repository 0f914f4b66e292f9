/*
 * Checks the icon writer's PNG and ICO bytes by taking them apart again with small readers. A PNG
 * goes through chunks, its IDAT data through unstore, and what comes out is compared with the
 * pixels drawn. The readers hold expectations of their own, so a test that calls them checks the
 * framing too. They verify with the platform's own crc32 and adler32, which is why the first test
 * holds those two to known values.
 */
#include "platform/web/app_icon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::RgbImage;

// The step through uint8_t keeps a byte of 0x80 or more from being sign-extended over the higher
// bytes where char is signed.
std::uint32_t bigEndian(const std::string& s, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 2])) << 8) |
         static_cast<std::uint8_t>(s[at + 3]);
}
std::uint32_t littleEndian(const std::string& s, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = (v << 8) | static_cast<std::uint8_t>(s[at + static_cast<std::size_t>(i)]);
  return v;
}

// The bytes of zlib data made of stored blocks, checked as a decoder reads them.
std::string unstore(const std::string& zlib) {
  EXPECT_EQ(static_cast<std::uint8_t>(zlib[0]), 0x78);
  EXPECT_EQ((static_cast<std::uint8_t>(zlib[0]) * 256 + static_cast<std::uint8_t>(zlib[1])) % 31,
            0u);
  std::string out;
  std::size_t at = 2;
  for (bool last = false; !last;) {
    // at() throws if the data ends without a block marked last, so the loop cannot run on past it.
    const auto header = static_cast<std::uint8_t>(zlib.at(at));
    last = (header & 1) != 0;
    EXPECT_EQ(header >> 1, 0) << "a stored block";
    const std::uint32_t length = littleEndian(zlib, at + 1, 2);
    // The length is followed by its complement: 5 is stored as 05 00 FA FF. The mask drops the
    // upper half of the 32-bit ~length.
    EXPECT_EQ(littleEndian(zlib, at + 3, 2), ~length & 0xffff);
    out += zlib.substr(at + 5, length);
    at += 5 + length;
  }
  EXPECT_EQ(bigEndian(zlib, at), platform::adler32(out));
  EXPECT_EQ(at + 4, zlib.size());
  return out;
}

// The chunks of a PNG file, each checked against its CRC.
std::vector<std::pair<std::string, std::string>> chunks(const std::string& png) {
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::vector<std::pair<std::string, std::string>> found;
  for (std::size_t at = 8; at < png.size();) {
    const std::uint32_t length = bigEndian(png, at);
    // The CRC covers type and data but not the length, so the two are cut out together.
    const std::string typed = png.substr(at + 4, 4 + length);
    EXPECT_EQ(bigEndian(png, at + 8 + length), platform::crc32(typed)) << typed.substr(0, 4);
    found.emplace_back(typed.substr(0, 4), typed.substr(4));
    at += 12 + length;
  }
  return found;
}

TEST(AppIcon, TheChecksumsAreTheFormatsOwn) {
  EXPECT_EQ(platform::crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(platform::crc32(""), 0u);
  EXPECT_EQ(platform::adler32("Wikipedia"), 0x11E60398u);
  EXPECT_EQ(platform::adler32(""), 1u);
}

TEST(AppIcon, StoredZlibHoldsTheBytesInBlocksOfAtMost65535) {
  // Sizes about the block limit: nothing still needs one last block, 65535 fills one exactly,
  // 65536 spills one byte into a second, and 200000 needs four.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535},
                                 std::size_t{65536}, std::size_t{200000}}) {
    std::string bytes(size, '\0');
    // i * 7 alone repeats every 256 bytes; i / 300 shifts the pattern so that misplaced blocks
    // show.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 300);
    EXPECT_EQ(unstore(platform::storedZlib(bytes)), bytes) << size;
  }
}

TEST(AppIcon, APngFileHasItsSizeAndItsRowsAsDrawn) {
  RgbImage image{3, 2, {}};
  for (int i = 0; i < 18; ++i) image.pixels.push_back(static_cast<std::uint8_t>(i * 13));
  const auto found = chunks(platform::pngFile(image));
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].first, "IHDR");
  EXPECT_EQ(bigEndian(found[0].second, 0), 3u);
  EXPECT_EQ(bigEndian(found[0].second, 4), 2u);
  // Eight bits a sample, colour type 2 (RGB), then zeros for compression, filter and interlace;
  // the explicit 5 keeps the NULs.
  EXPECT_EQ(found[0].second.substr(8), std::string("\x08\x02\x00\x00\x00", 5));
  EXPECT_EQ(found[1].first, "IDAT");
  const std::string rows = unstore(found[1].second);
  ASSERT_EQ(rows.size(), 2u * (1 + 9));
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(rows[static_cast<std::size_t>(y) * 10], '\0') << "no filter";
    EXPECT_EQ(rows.substr(static_cast<std::size_t>(y) * 10 + 1, 9),
              std::string(image.pixels.begin() + y * 9, image.pixels.begin() + y * 9 + 9));
  }
  EXPECT_EQ(found[2].first, "IEND");
}

TEST(AppIcon, TheIconIsTheFontsGlyphsInTheScreensColoursAtEveryScale) {
  // A font whose every glyph has one pixel of ink, at the top left of its cell.
  platform::PageFont font{};
  // A glyph is 16 bytes, one a row, so c * 16 is its top row, and 0x80 its leftmost pixel.
  for (int c = 0; c < 256; ++c) font[static_cast<std::size_t>(c * 16)] = c == ' ' ? 0x00 : 0x80;
  const auto pixel = [](const RgbImage& image, int x, int y) {
    const auto at = static_cast<std::size_t>((y * image.width + x) * 3);
    return std::vector<int>{image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
  };
  const RgbImage one = platform::appIcon(font, 1);
  ASSERT_EQ(one.width, 32);
  ASSERT_EQ(one.height, 32);
  // Cells are 8 by 16 pixels, so x = 8 begins the second cell and y = 16 the second row of text.
  EXPECT_EQ(pixel(one, 0, 0), (std::vector<int>{0xaa, 0, 0}))
      << "the title bar's red behind a blank";
  EXPECT_EQ(pixel(one, 8, 0), (std::vector<int>{0xff, 0xff, 0xff})) << "the Q's ink";
  EXPECT_EQ(pixel(one, 9, 0), (std::vector<int>{0xaa, 0, 0}));
  EXPECT_EQ(pixel(one, 0, 16), (std::vector<int>{0x55, 0xff, 0xff})) << "the 2's ink";
  EXPECT_EQ(pixel(one, 1, 16), (std::vector<int>{0, 0, 0}));
  const RgbImage six = platform::appIcon(font, 6);
  ASSERT_EQ(six.width, 192);
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 192; ++x)
      ASSERT_EQ(pixel(six, x, y), pixel(one, x / 6, y / 6)) << x << "," << y;
  }
}

TEST(AppIcon, AnIcoFileListsEachPngWhereItIs) {
  platform::PageFont font{};
  // Scales 1 and 8 give widths 32 and 256; the one-byte width field cannot hold 256, which is
  // written as 0.
  const std::vector<RgbImage> images = {platform::appIcon(font, 1), platform::appIcon(font, 8)};
  const std::string ico = platform::icoFile(images);
  EXPECT_EQ(littleEndian(ico, 0, 2), 0u);
  EXPECT_EQ(littleEndian(ico, 2, 2), 1u);
  ASSERT_EQ(littleEndian(ico, 4, 2), 2u);
  for (std::size_t i = 0; i < images.size(); ++i) {
    const std::size_t entry = 6 + 16 * i;
    EXPECT_EQ(static_cast<std::uint8_t>(ico[entry]), images[i].width == 256 ? 0 : images[i].width);
    const std::uint32_t size = littleEndian(ico, entry + 8, 4);
    const std::uint32_t offset = littleEndian(ico, entry + 12, 4);
    EXPECT_EQ(ico.substr(offset, size), platform::pngFile(images[i]));
  }
  EXPECT_THROW(platform::icoFile({RgbImage{257, 1, std::vector<std::uint8_t>(257 * 3)}}),
               std::invalid_argument);
}

}  // namespace
