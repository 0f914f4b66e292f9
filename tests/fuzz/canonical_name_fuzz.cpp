// File names made canonical, and opened for output on an in-memory file system.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "runtime/message_table.h"
#include "runtime/text_file.h"
#include "support/test_host.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Walks the name's components as a shell would ("." stays, ".." goes up) and tells whether
// the walk ever goes above the root. A drive prefix is skipped.
bool climbsAboveRoot(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  int depth = 0;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !isSeparator(name[end])) ++end;
    const std::string_view component = name.substr(start, end - start);
    if (component == "..") {
      if (--depth < 0) return true;
    } else if (!component.empty() && component != ".") {
      ++depth;
    }
    start = end + 1;
  }
  return false;
}

// One component of a canonical name: 1 to 8 characters, optionally a dot and 1 to 3 more.
bool isShortName(std::string_view component) {
  const std::size_t dot = component.find('.');
  const std::string_view base = component.substr(0, dot);
  if (base.empty() || base.size() > 8) return false;
  if (dot == std::string_view::npos) return true;
  const std::string_view extension = component.substr(dot + 1);
  return !extension.empty() && extension.size() <= 3 &&
         extension.find('.') == std::string_view::npos;
}

bool isForbidden(char c) {
  return static_cast<unsigned char>(c) < 0x20 ||
         std::string_view("\"+,:;<=>[]|").find(c) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  if (name.empty()) return 0;

  const runtime::CanonicalName canonical = runtime::canonicalName(name);
  FUZZ_CHECK(canonical.error == 0 || canonical.error == runtime::error::badFileName ||
             canonical.error == runtime::error::deviceUnavailable);
  if (climbsAboveRoot(name)) FUZZ_CHECK(canonical.error != 0);

  if (canonical.error == 0) {
    const std::string& text = canonical.text;
    FUZZ_CHECK(text.size() <= runtime::kMaxCanonicalName);
    FUZZ_CHECK(text.size() >= 3 && text[0] == runtime::kCurrentDrive && text[1] == ':' &&
               isSeparator(text[2]));
    // Below the root, in short components, upper case, with no character a name may not hold.
    std::size_t components = 0;
    std::size_t start = 3;
    while (start < text.size()) {
      std::size_t end = start;
      while (end < text.size() && !isSeparator(text[end])) ++end;
      const std::string_view component = std::string_view(text).substr(start, end - start);
      FUZZ_CHECK(isShortName(component));
      for (char c : component) {
        FUZZ_CHECK(!isForbidden(c));
        FUZZ_CHECK(!(c >= 'a' && c <= 'z'));
      }
      ++components;
      start = end + 1;
    }
    FUZZ_CHECK(components == canonical.components.size());
    for (const std::string& host : canonical.components) {
      FUZZ_CHECK(host != "." && host != ".." && isShortName(host));
    }
    // A canonical name is its own canonical name.
    const runtime::CanonicalName again = runtime::canonicalName(text);
    FUZZ_CHECK(again.error == 0);
    FUZZ_CHECK(again.text == text);
  }

  // Opening it for output creates a file below the root or fails with a file error, and the
  // channel is free again after close.
  // The trap only needs the host's streams; the files are new for every input.
  static testing_support::TestHost host;
  platform::MemoryFileSystem disk;
  disk.addDirectory("kamat");
  runtime::ErrorTrap trap(host.host);
  runtime::TextFile files(disk, trap);
  int error = 0;
  trap.setPassThrough(true);
  try {
    files.open(name, 1, runtime::TextFile::Mode::output);
    files.writeText(1, "x");
    files.close(1);
  } catch (const runtime::RuntimeError& raised) {
    error = raised.number();
  }
  trap.setPassThrough(false);
  FUZZ_CHECK(!files.isOpen(1));
  FUZZ_CHECK(disk.openHandles() == 0);
  if (error == 0) {
    FUZZ_CHECK(canonical.error == 0 && !runtime::isDeviceName(name));
    // The file is where the components say: the one directory there is, kamat, matches
    // without regard to case; a new file keeps the spelling typed.
    std::string path;
    for (std::size_t i = 0; i < canonical.components.size(); ++i) {
      std::string component = canonical.components[i];
      std::string upper = component;
      for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      if (i + 1 < canonical.components.size() && upper == "KAMAT") component = "kamat";
      if (!path.empty()) path.push_back('/');
      path += component;
    }
    FUZZ_CHECK(disk.isFile(path));
    FUZZ_CHECK(disk.contents(path) == "x");
  } else {
    FUZZ_CHECK(error == runtime::error::badFileNameOrNumber ||
               error == runtime::error::badFileName || error == runtime::error::deviceUnavailable ||
               error == runtime::error::pathFileAccessError ||
               error == runtime::error::pathNotFound || error == runtime::error::tooManyFiles);
  }
  return 0;
}
