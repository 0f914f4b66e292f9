// Makes the page's icons at build time from the page's font (the font tool's output): the web
// app's icons of 192 and 512 pixels and the favicon.
//
//   node qb_icon_tool.js FONT.bin SITE     (writes SITE/icons/icon-192.png, icon-512.png and
//                                           SITE/favicon.ico)
#include <emscripten.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/web/app_icon.h"

namespace {

// Node's zlib, at its best compression, into a buffer of the tool's (its size, or -1 when it
// does not fit).
// clang-format off
EM_JS(int, qb_deflate, (const char* bytes, int size, char* out, int room), {
  const packed = require("zlib").deflateSync(HEAPU8.subarray(bytes, bytes + size), { level: 9 });
  if (packed.length > room) return -1;
  HEAPU8.set(packed, out);
  return packed.length;
});
// clang-format on

std::string deflate(const std::string& bytes) {
  std::string out(bytes.size() + bytes.size() / 100 + 1024, '\0');
  const int size = qb_deflate(bytes.data(), static_cast<int>(bytes.size()), out.data(),
                              static_cast<int>(out.size()));
  if (size < 0) throw std::runtime_error("zlib's data did not fit");
  out.resize(static_cast<std::size_t>(size));
  return out;
}

void write(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: qb_icon_tool FONT.bin SITE\n", stderr);
    return 2;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    platform::PageFont font{};
    if (bytes.size() != font.size())
      throw std::runtime_error(std::string("not the page's font: ") + argv[1]);
    std::copy(bytes.begin(), bytes.end(), font.begin());
    const std::string site = argv[2];
    write(site + "/icons/icon-192.png", platform::pngFile(platform::appIcon(font, 6), deflate));
    write(site + "/icons/icon-512.png", platform::pngFile(platform::appIcon(font, 16), deflate));
    write(site + "/favicon.ico",
          platform::icoFile({platform::appIcon(font, 1), platform::appIcon(font, 2)}, deflate));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qb_icon_tool: %s\n", e.what());
    return 1;
  }
  return 0;
}
