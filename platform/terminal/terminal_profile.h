#pragma once

#include <string>
#include <string_view>

#include "platform/terminal/glyph_set.h"

namespace platform {

// How a terminal shows colours.
enum class ColourMode {
  sixteen,       // SGR 30-37/40-47 and the bright 90-97/100-107
  linuxConsole,  // bright foregrounds as bold (the console turns 90-97 into sticky bold anyway)
  eight,         // 8 colours; bright foregrounds as bold
  monochrome,    // no colour at all (NO_COLOR): as a monochrome PC display shows the screen
};

// How the cursor is shaped.
enum class CursorStyle {
  none,          // the terminal is not known to take shape codes: only shown or hidden
  decscusr,      // CSI n SP q
  linuxConsole,  // CSI ? n c
};

// What the display may send to a terminal, chosen from its environment.
struct TerminalProfile {
  ColourMode colours = ColourMode::sixteen;
  CursorStyle cursor = CursorStyle::none;
  // xterm's "Alt sends Esc" mode (1036) is set for the run and put back at the end.
  bool metaSendsEscape = false;
  // The glyphs in the character set of the locale.
  GlyphSet glyphs;
};

// The profile for the terminal named by TERM, with COLORTERM, TMUX, VTE_VERSION and NO_COLOR
// as found (empty when unset). NO_COLOR set and not empty asks for no colours at all. The
// glyphs are UTF-8; a host whose locale has another set puts its own in.
TerminalProfile detectTerminalProfile(std::string_view term, std::string_view colorTerm,
                                      std::string_view tmux, std::string_view vteVersion,
                                      std::string_view noColor = {});

// Whether the terminal TERM names can place the cursor (a "dumb" terminal cannot).
bool terminalAddressesCursor(std::string_view term);

}  // namespace platform
