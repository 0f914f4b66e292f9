#include "platform/linux/terminal_environment.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/cp437.h"

namespace platform {

namespace {

std::string_view env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view{} : std::string_view{value};
}

std::string upperNoDashes(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

bool isUtf8Name(std::string_view codeset) { return upperNoDashes(codeset) == "UTF8"; }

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

// The longest character of any set iconv knows, in bytes (GB18030 and UTF-8 have four).
constexpr std::size_t kLongestCharacter = 4;

// The start of typed bytes in `codeset` (GlyphSet::Measure), by converting them to UTF-32 a
// byte more at a time: the fewest bytes that convert are a whole character; bytes that cannot
// be the start of one are malformed, the character they began (if any) cut short by the last.
GlyphSet::Measure measureFor(const std::string& codeset) {
  const iconv_t opened = ::iconv_open("UTF-32LE", codeset.c_str());
  if (opened == reinterpret_cast<iconv_t>(-1)) return {};
  const std::shared_ptr<void> converter(opened, [](void* cd) { ::iconv_close(cd); });
  return [converter](std::string_view bytes) {
    using Kind = GlyphSet::Typed::Kind;
    const auto cd = static_cast<iconv_t>(converter.get());
    for (std::size_t n = 1; n <= std::min(bytes.size(), kLongestCharacter); ++n) {
      char input[kLongestCharacter];
      std::copy_n(bytes.data(), n, input);
      char output[4 * kLongestCharacter];
      char* in = input;
      std::size_t inLeft = n;
      char* out = output;
      std::size_t outLeft = sizeof output;
      ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (::iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
          inLeft == 0) {
        return GlyphSet::Typed{Kind::character, 0, n};
      }
      if (errno != EINVAL)
        return GlyphSet::Typed{Kind::malformed, 0, std::max<std::size_t>(n - 1, 1)};
    }
    return bytes.size() < kLongestCharacter ? GlyphSet::Typed{Kind::incomplete, 0, bytes.size()}
                                            : GlyphSet::Typed{Kind::malformed, 0, 1};
  };
}

}  // namespace

TerminalProfile environmentTerminalProfile() {
  TerminalProfile profile = detectTerminalProfile(env("TERM"), env("COLORTERM"), env("TMUX"),
                                                  env("VTE_VERSION"), env("NO_COLOR"));
  profile.glyphs = glyphsForCodeset(environmentCodeset());
  return profile;
}

bool environmentTerminalAddressesCursor() { return terminalAddressesCursor(env("TERM")); }

GlyphSet glyphsForCodeset(std::string_view codeset) {
  if (isUtf8Name(codeset)) return GlyphSet();
  const std::string name(codeset);
  std::array<std::string, 256> forms;
  const iconv_t converter = ::iconv_open(name.c_str(), "UTF-8");
  if (converter != reinterpret_cast<iconv_t>(-1)) {
    for (std::size_t b = 0; b < forms.size(); ++b) {
      forms[b] = convert(converter, cp437Glyph(static_cast<std::uint8_t>(b)));
    }
    ::iconv_close(converter);
  }
  return GlyphSet::fromForms(codeset, forms, measureFor(name));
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
  return localeCodeset(env("LC_ALL"), env("LC_CTYPE"), env("LANG"));
}

}  // namespace platform
