#pragma once

#include <string>
#include <string_view>

#include "platform/terminal/glyph_set.h"
#include "platform/terminal/terminal_profile.h"

namespace platform {

// What the process's environment tells of its terminal: the profile (TERM, COLORTERM, TMUX,
// VTE_VERSION, NO_COLOR) and the character set of its locale, in which the terminal shows
// glyphs and sends typed characters.

// The profile from the process's environment, with the glyphs of its locale's character set.
TerminalProfile environmentTerminalProfile();
// Whether the process's TERM can place the cursor.
bool environmentTerminalAddressesCursor();

// The glyphs in the set named `codeset`, as nl_langinfo(CODESET) names it (UTF-8 in any
// spelling; other sets converted by iconv). A set iconv does not know gets the stand-ins for
// every glyph beyond ASCII.
GlyphSet glyphsForCodeset(std::string_view codeset);

// The character set of the locale that the environment names for characters (the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty; none: the C locale, ASCII). A locale
// that is not installed is known by its name's set ("fi_FI.UTF-8" is UTF-8), or is ASCII
// when the name has none. Changes the process's locale for a moment: call it before any
// thread is started.
std::string localeCodeset(std::string_view lcAll, std::string_view lcCtype, std::string_view lang);
// The same, from the process's environment.
std::string environmentCodeset();

}  // namespace platform
