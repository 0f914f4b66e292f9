/*
 * Chooses colours, cursor shape codes and Alt handling by matching the terminal's name against
 * known prefixes, with a few other variables refining the choice. The detection works only on the
 * strings it is given; the environment functions read the variables and pass them in, an unset one
 * as empty, so unset and empty count the same. The glyphs are added afterwards from the locale's
 * character set.
 */
#include "platform/linux/terminal_profile.h"

#include <cstdlib>

namespace platform {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string_view env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view{} : std::string_view{value};
}

}  // namespace

TerminalProfile detectTerminalProfile(std::string_view term, std::string_view colorTerm,
                                      std::string_view tmux, std::string_view vteVersion,
                                      std::string_view noColor) {
  TerminalProfile profile;
  // The console is settled here, so COLORTERM, TMUX and VTE_VERSION have no effect on it.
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
  // "vt220" gets eight colours, but sixteen once COLORTERM holds anything at all.
  profile.colours = known16 || !colorTerm.empty() ? ColourMode::sixteen : ColourMode::eight;
  if (!noColor.empty()) profile.colours = ColourMode::monochrome;

  // Shape codes only where they are known to be taken: elsewhere they show as a stray "q".
  const bool vteWithShapes =
      !vteVersion.empty() && std::atoi(std::string(vteVersion).c_str()) >= 3900;
  // "screen-256color" counts only with TMUX set, as tmux uses that name too; otherwise VTE_VERSION
  // decides.
  if (xterm || startsWith(term, "tmux") || (startsWith(term, "screen") && !tmux.empty()) ||
      startsWith(term, "foot") || startsWith(term, "alacritty") || startsWith(term, "kitty") ||
      startsWith(term, "wezterm") || startsWith(term, "rxvt-unicode") || vteWithShapes) {
    profile.cursor = CursorStyle::decscusr;
  }
  // "xterm-256color" inside tmux gives false, since tmux then stands between the program and
  // xterm.
  profile.metaSendsEscape = xterm && tmux.empty();
  return profile;
}

TerminalProfile environmentTerminalProfile() {
  TerminalProfile profile = detectTerminalProfile(env("TERM"), env("COLORTERM"), env("TMUX"),
                                                  env("VTE_VERSION"), env("NO_COLOR"));
  profile.glyphs = GlyphSet::forCodeset(environmentCodeset());
  return profile;
}

bool terminalAddressesCursor(std::string_view term) { return term != "dumb"; }

bool environmentTerminalAddressesCursor() { return terminalAddressesCursor(env("TERM")); }

}  // namespace platform
