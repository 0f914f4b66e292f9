/*
 * Chooses a terminal's colour mode, cursor style and Alt mode from the environment values passed
 * in. The Linux console is settled first and returns early. Other names are matched by prefix or
 * substring; an unrecognised one gets eight colours, or sixteen when colorTerm is set, and no
 * cursor shapes unless vteVersion allows them.
 */
#include "platform/terminal/terminal_profile.h"

#include <cstdlib>
#include <string>

namespace platform {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  // substr stops at the end of the text, so a text shorter than the prefix compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

TerminalProfile detectTerminalProfile(std::string_view term, std::string_view colorTerm,
                                      std::string_view tmux, std::string_view vteVersion,
                                      std::string_view noColor) {
  TerminalProfile profile;
  if (term == "linux" || startsWith(term, "linux-")) {
    profile.colours = noColor.empty() ? ColourMode::linuxConsole : ColourMode::monochrome;
    profile.cursor = CursorStyle::linuxConsole;
    return profile;
  }
  const bool xterm = startsWith(term, "xterm");
  const bool multiplexer = startsWith(term, "tmux") || startsWith(term, "screen");
  const bool known16 =
      xterm || multiplexer || startsWith(term, "rxvt") || startsWith(term, "vte") ||
      startsWith(term, "gnome") || startsWith(term, "konsole") || startsWith(term, "alacritty") ||
      startsWith(term, "foot") || startsWith(term, "kitty") || startsWith(term, "wezterm") ||
      startsWith(term, "st-") || term == "st" || term.find("256color") != std::string_view::npos ||
      term.find("direct") != std::string_view::npos;
  profile.colours = known16 || !colorTerm.empty() ? ColourMode::sixteen : ColourMode::eight;
  // Comes after the colour choice so that it overrides even a set colorTerm.
  if (!noColor.empty()) profile.colours = ColourMode::monochrome;

  // Shape codes only where they are known to be taken: elsewhere they show as a stray "q".
  const bool vteWithShapes =
      !vteVersion.empty() && std::atoi(std::string(vteVersion).c_str()) >= 3900;
  // A "screen" name counts only with tmux set: "screen-256color" gets shape codes inside tmux and
  // none outside it.
  if (xterm || startsWith(term, "tmux") || (startsWith(term, "screen") && !tmux.empty()) ||
      startsWith(term, "foot") || startsWith(term, "alacritty") || startsWith(term, "kitty") ||
      startsWith(term, "wezterm") || startsWith(term, "rxvt-unicode") || vteWithShapes) {
    profile.cursor = CursorStyle::decscusr;
  }
  profile.metaSendsEscape = xterm && tmux.empty();
  return profile;
}

bool terminalAddressesCursor(std::string_view term) { return term != "dumb"; }

}  // namespace platform
