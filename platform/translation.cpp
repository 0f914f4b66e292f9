/*
 * Hands out texts through one program-wide catalogue of function pointers, and fills the "%s"
 * places of patterns. Each lookup reads the catalogue anew, so a replacement takes effect at the
 * next call. A null pointer means English for that one form only; the others still translate.
 */
#include "platform/translation.h"

namespace platform {

namespace {

// The catalogue is built at the first call, so a lookup made during static initialisation finds it
// ready, with its pointers null.
Catalogue& installed() {
  static Catalogue catalogue;
  return catalogue;
}

}  // namespace

void setCatalogue(const Catalogue& catalogue) { installed() = catalogue; }

const char* translated(const char* english) {
  const auto hostText = installed().hostText;
  return hostText != nullptr ? hostText(english) : english;
}

const char* translatedProgramText(const char* english) {
  const auto programText = installed().programText;
  return programText != nullptr ? programText(english) : english;
}

const char* translatedPlural(const char* one, const char* many, std::size_t n) {
  const auto plural = installed().hostPlural;
  // The English rule: 1 takes `one`, and 0 takes `many` like 2 or 5.
  return plural != nullptr ? plural(one, many, n) : (n == 1 ? one : many);
}

const char* translatedProgramPlural(const char* one, const char* many, std::size_t n) {
  const auto plural = installed().programPlural;
  return plural != nullptr ? plural(one, many, n) : (n == 1 ? one : many);
}

// Values are copied in without being scanned, so a "%s" inside a value stays as it is. Surplus
// values are ignored; with too few, "%s of %s" and "3" gives "3 of %s".
std::string filled(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string text;
  text.reserve(pattern.size());
  const std::string_view* next = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      if (pattern[i + 1] == '%') {
        text += '%';
        ++i;
        continue;
      }
      if (pattern[i + 1] == 's' && next != values.end()) {
        text += *next++;
        ++i;
        continue;
      }
    }
    text += pattern[i];
  }
  return text;
}

}  // namespace platform
