#pragma once

#include <string>

namespace platform {

// The user's language on Linux, as every program of the system chooses it: the program's
// gettext catalogue (the domain "quillborrow") in `localeDirectory` (<dir>/<language>/
// LC_MESSAGES/quillborrow.mo), for the language LANGUAGE, LC_ALL, LC_MESSAGES and LANG name,
// as the C library reads them (a locale that is not there, and the C locale, keep English).
// Its texts go to the host in the character set of the locale (LC_ALL, LC_CTYPE, LANG): as
// they are in UTF-8, in another set each letter the set has and a plain stand-in for the
// others; to a diagnostic in code page 437. Installed as the catalogue of
// platform/translation.h.
void installLanguage(const std::string& localeDirectory);

}  // namespace platform
