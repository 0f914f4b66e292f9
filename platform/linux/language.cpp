/*
 * Looks up the program's messages with gettext and hands each one out in two encodings: the
 * locale's character set for the host, code page 437 for the program. Installing binds the message
 * domain, records the locale's character set and then registers four lookup functions as the
 * catalogue. Those functions share one table of converted texts, filled on demand under a lock.
 */
#include "platform/linux/language.h"

#include <libintl.h>

#include <clocale>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/host_text.h"
#include "platform/linux/linux_host.h"
#include "platform/linux/terminal_environment.h"
#include "platform/message_catalogue.h"
#include "platform/real_host.h"
#include "platform/translation.h"

// The installed catalogues, found from the running executable as the lists are.
#ifndef QB_LOCALE_FROM_EXECUTABLE
#define QB_LOCALE_FROM_EXECUTABLE "../share/locale"
#endif

namespace platform {

namespace {

constexpr const char* kDomain = "quillborrow";

struct Forms {
  GlyphSet glyphs;  // the locale's set
  bool utf8 = true;
  std::mutex lock;
  // The translations made once, by the English text's address; they never move.
  std::map<const char*, std::string> host;
  std::map<const char*, std::string> program;
};

Forms& forms() {
  static Forms all;
  return all;
}

// A translation (or the English text where there is none) in the host's character set.
const char* hostForm(const char* translation, const char* english) {
  Forms& all = forms();
  // Without a translation gettext returns the very pointer it was given, so comparing addresses
  // detects English. The domain is bound to UTF-8, so a UTF-8 locale needs no conversion either.
  if (translation == english || all.utf8) return translation;
  const std::lock_guard<std::mutex> hold(all.lock);
  // Keyed by the address of the text gettext returned; a repeated message gets the same pointer
  // back.
  auto [made, added] = all.host.try_emplace(translation);
  if (added) {
    for (char byte : programFormOf(translation)) {
      const auto b = static_cast<std::uint8_t>(byte);
      made->second += b < 0x80 ? std::string_view(&byte, 1) : all.glyphs.glyph(b);
    }
  }
  return made->second.c_str();
}

// The same in code page 437.
const char* programForm(const char* translation, const char* english) {
  if (translation == english) return translation;
  Forms& all = forms();
  const std::lock_guard<std::mutex> hold(all.lock);
  auto [made, added] = all.program.try_emplace(translation);
  if (added) made->second = programFormOf(translation);
  return made->second.c_str();
}

const char* hostTranslation(const char* english) {
  return hostForm(::dgettext(kDomain, english), english);
}
const char* programTranslation(const char* english) {
  return programForm(::dgettext(kDomain, english), english);
}
const char* hostPlural(const char* one, const char* many, std::size_t n) {
  // The fallback follows dngettext's own choice for untranslated text, which keeps the address
  // comparison valid.
  return hostForm(::dngettext(kDomain, one, many, static_cast<unsigned long>(n)),
                  n == 1 ? one : many);
}
const char* programPlural(const char* one, const char* many, std::size_t n) {
  return programForm(::dngettext(kDomain, one, many, static_cast<unsigned long>(n)),
                     n == 1 ? one : many);
}

}  // namespace

void installLanguage(const std::string& localeDirectory) {
  if (::setlocale(LC_MESSAGES, "") == nullptr) return;  // no such locale: English
  if (::bindtextdomain(kDomain, localeDirectory.c_str()) == nullptr) return;
  ::bind_textdomain_codeset(kDomain, "UTF-8");
  Forms& all = forms();
  const std::string codeset = environmentCodeset();
  all.glyphs = glyphsForCodeset(codeset);
  all.utf8 = all.glyphs.utf8();
  // Registered last, since the lookups read the glyphs and the UTF-8 flag without the lock.
  setCatalogue({hostTranslation, programTranslation, hostPlural, programPlural});
}

void chooseLanguage() {
  const std::string directory = installedListDirectory(QB_LOCALE_FROM_EXECUTABLE);
  if (!directory.empty()) installLanguage(directory);
}

}  // namespace platform
