#pragma once

#include <string>

#include "platform/windows/win32.h"

namespace platform {

// The language of the program's own words on Windows: as LANGUAGE, LC_ALL, LC_MESSAGES and
// LANG choose it where the environment sets them (as on other systems, and under wine), else
// the user's language for Windows' own words (GetUserDefaultUILanguage); the catalogue is the
// one compiled into the program (platform/message_catalogue.h).

// A language identifier's language ("fi" for Finnish, Finland), or "" where Windows has no
// name for it.
std::string languageName(LANGID id);

// The catalogue chosen so installed: what chooseLanguage() does on Windows.
void installUserLanguage();

}  // namespace platform
