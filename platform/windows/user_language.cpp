/*
 * Finds the user's language from four environment variables and the Windows display language, and
 * installs the message catalogue chosen from them. The variables are passed in order of
 * precedence, with the Windows language last.
 */
#include "platform/windows/user_language.h"

#include <cwchar>

#include "platform/message_catalogue.h"
#include "platform/windows/wide_text.h"

namespace platform {

namespace {

// An environment variable's value in UTF-8, or "" where it is not set.
std::string environment(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value != nullptr ? utf8Text(value) : std::string();
}

}  // namespace

std::string languageName(LANGID id) {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  // A result of 0 means failure, and the caller then gets an empty name.
  if (LCIDToLocaleName(MAKELCID(id, SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) == 0) {
    return {};
  }
  const std::string tag = utf8Text(name);  // "fi-FI"
  // Without a hyphen find gives npos, so the whole tag is kept: "fi" stays "fi".
  return tag.substr(0, tag.find('-'));
}

void installUserLanguage() {
  const std::string language = environment(L"LANGUAGE");
  const std::string all = environment(L"LC_ALL");
  const std::string messages = environment(L"LC_MESSAGES");
  const std::string lang = environment(L"LANG");
  const std::string user = languageName(GetUserDefaultUILanguage());
  installCompiledCatalogue(chosenLanguage({language, all, messages, lang, user}));
}

}  // namespace platform
