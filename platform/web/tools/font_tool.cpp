// Makes the page's font at build time: the 256 code page 437 glyphs, 8 x 16 pixels each, from a
// bitmap font in X11's format (not compressed), with a glyph for every one of them.
//
//   node qb_font_tool.js FONT.pcf OUT
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/web/pcf_font.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: qb_font_tool FONT.pcf OUT\n", stderr);
    return 2;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int> missing;
    const platform::PageFont font = platform::pageFontOf(platform::PcfFont::parse(bytes), missing);
    if (!missing.empty()) {
      std::ostringstream list;
      for (int b : missing) list << ' ' << std::hex << b;
      throw std::runtime_error(std::string(argv[1]) + " has no 8 x 16 glyph for the bytes" +
                               list.str());
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(font.data()),
              static_cast<std::streamsize>(font.size()));
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qb_font_tool: %s\n", e.what());
    return 1;
  }
  return 0;
}
