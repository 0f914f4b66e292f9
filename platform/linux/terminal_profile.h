#pragma once

#include <string>
#include <string_view>

namespace platform {

// How a terminal shows colours.
enum class ColourMode {
  sixteen,       // SGR 30-37/40-47 and the bright 90-97/100-107
  linuxConsole,  // bright foregrounds as bold (the console turns 90-97 into sticky bold anyway)
  eight,         // 8 colours; bright foregrounds as bold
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
};

// The profile for the terminal named by TERM, with COLORTERM, TMUX and VTE_VERSION as found
// (empty when unset).
TerminalProfile detectTerminalProfile(std::string_view term, std::string_view colorTerm,
                                      std::string_view tmux, std::string_view vteVersion);

// The same, from the process's environment.
TerminalProfile environmentTerminalProfile();

}  // namespace platform
