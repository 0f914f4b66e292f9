#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

// The program's own words outside its screen (the usage, the refusal of a command line, the
// words of a host's refusal of its own making) in the user's language. They are written in
// English, which is what a run says unless the host, at its start, installs a catalogue for
// the language the user chose (on Linux by LANGUAGE, LC_ALL, LC_MESSAGES and LANG). The
// screen's texts, the files' bytes and the run-time's error texts are never translated.
//
// A catalogue gives the translation of an English text, or the text itself where it has
// none, in two forms: the host's text (its character set), for what goes to the host as it is,
// and the program's (code page 437), for what becomes part of a diagnostic line, which the host
// boundary translates back. Both stay valid until the catalogue is replaced.
struct Catalogue {
  const char* (*hostText)(const char* english) = nullptr;
  const char* (*programText)(const char* english) = nullptr;
  // The form for `n` of a text with a singular and a plural.
  const char* (*hostPlural)(const char* one, const char* many, std::size_t n) = nullptr;
  const char* (*programPlural)(const char* one, const char* many, std::size_t n) = nullptr;
};
void setCatalogue(const Catalogue& catalogue);

// The translation of `english` in the host's text.
const char* translated(const char* english);
// The translation of `english` in code page 437.
const char* translatedProgramText(const char* english);
// The form of `one` (n is 1) or `many` (any other n, in English) that the language has for n.
const char* translatedPlural(const char* one, const char* many, std::size_t n);
const char* translatedProgramPlural(const char* one, const char* many, std::size_t n);

// Marks an English text that is translated where it is used (translatedProgramText(text)),
// so that the catalogue's tools find it.
constexpr const char* translatable(const char* english) { return english; }

// `pattern` with each "%s" replaced by the next of `values`, in order; "%%" is one "%".
std::string filled(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace platform
