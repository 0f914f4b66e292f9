#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A compiled catalogue of the program's messages (the format gettext's msgfmt writes, either
// byte order), read in place, for a host without a gettext of its own (Windows, the web page):
// the catalogues are compiled into the program (compiledCatalogue). Plural forms follow the
// catalogue's header where it says `plural=(n != 1)` (Finnish, English and most languages
// with two forms); with any other rule the plurals stay English.
class MessageCatalogue {
 public:
  MessageCatalogue() = default;
  // `bytes` must outlive the catalogue. Bytes that are no catalogue (a wrong magic number,
  // tables or texts outside the bytes) make one that translates nothing.
  explicit MessageCatalogue(std::string_view bytes);

  bool empty() const { return count_ == 0; }
  // The translation of `english` (UTF-8), or nullptr where there is none.
  const char* find(std::string_view english) const;
  // The form for `n` of the text whose English forms are `one` and `many`, or nullptr.
  const char* findPlural(std::string_view one, std::string_view many, std::size_t n) const;

 private:
  std::uint32_t word(std::size_t at) const;
  // Entry `k` of the table at `table` (its length and offset): the text, or nothing when it
  // lies outside the bytes or lacks its NUL.
  std::string_view text(std::uint32_t table, std::uint32_t k) const;
  // The translation's bytes (forms separated by NULs) of the original `key`, or nothing.
  std::string_view lookUp(std::string_view key) const;

  std::string_view bytes_;
  bool swapped_ = false;
  std::uint32_t count_ = 0;
  std::uint32_t originals_ = 0;
  std::uint32_t translations_ = 0;
  bool pluralNotOne_ = false;  // the header's rule is n != 1
};

// The catalogue compiled into the program for the language `language` ("fi"), or empty bytes
// where there is none.
std::string_view compiledCatalogue(std::string_view language);

// The language whose messages a run uses, as gettext chooses it: the locale is the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty, else `userLanguage` (the system's
// own setting, where the host has one; "" for none); the C and POSIX locales, and none at
// all, are English (""); otherwise the first language of LANGUAGE (a list separated by
// colons) that has a catalogue, else the locale's language when it has one. A language is
// the part of a name before '_', '.' or '@' ("fi_FI.UTF-8" is "fi").
struct LanguageSettings {
  std::string_view language;  // LANGUAGE
  std::string_view all;       // LC_ALL
  std::string_view messages;  // LC_MESSAGES
  std::string_view lang;      // LANG
  std::string_view userLanguage;
};
std::string chosenLanguage(const LanguageSettings& settings);

// Installs the compiled catalogue of `language` as the program's (setCatalogue), with the
// host's text in UTF-8; no catalogue, or English, leaves the program's words English.
void installCompiledCatalogue(std::string_view language);

// A text in UTF-8 in code page 437, a character the code page lacks (or bytes that are not
// UTF-8) as '?'.
std::string programFormOf(std::string_view utf8);

}  // namespace platform
