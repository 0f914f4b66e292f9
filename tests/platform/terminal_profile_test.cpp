/*
 * Checks which colours, cursor control and meta-key setting detectTerminalProfile picks from four
 * strings. A row of the table supplies the four arguments and the three fields expected back, so
 * another terminal needs just another row.
 */
#include "platform/linux/terminal_profile.h"

#include <gtest/gtest.h>

namespace {

using platform::ColourMode;
using platform::CursorStyle;

struct ProfileCase {
  const char* term;
  const char* colorTerm;
  const char* tmux;
  const char* vte;
  ColourMode colours;
  CursorStyle cursor;
  bool meta;
};

TEST(TerminalProfile, ChosenFromTheEnvironment) {
  // Several rows differ from another in a single input, to show what that input decides:
  // xterm-256color has meta true with tmux empty and false with a tmux value, and gnome gets
  // decscusr with vte "6003" but none with "3800".
  const ProfileCase cases[] = {
      {"xterm-256color", "", "", "", ColourMode::sixteen, CursorStyle::decscusr, true},
      {"xterm", "", "", "", ColourMode::sixteen, CursorStyle::decscusr, true},
      {"xterm-256color", "", "/tmp/tmux-0/default,1,0", "", ColourMode::sixteen,
       CursorStyle::decscusr, false},
      {"tmux-256color", "", "/tmp/t", "", ColourMode::sixteen, CursorStyle::decscusr, false},
      {"screen", "", "/tmp/t", "", ColourMode::sixteen, CursorStyle::decscusr, false},
      {"screen", "", "", "", ColourMode::sixteen, CursorStyle::none, false},
      {"linux", "", "", "", ColourMode::linuxConsole, CursorStyle::linuxConsole, false},
      {"rxvt-unicode-256color", "", "", "", ColourMode::sixteen, CursorStyle::decscusr, false},
      {"vt220", "", "", "", ColourMode::eight, CursorStyle::none, false},
      {"vt100", "truecolor", "", "", ColourMode::sixteen, CursorStyle::none, false},
      {"dumb", "", "", "", ColourMode::eight, CursorStyle::none, false},
      {"gnome", "", "", "6003", ColourMode::sixteen, CursorStyle::decscusr, false},
      {"gnome", "", "", "3800", ColourMode::sixteen, CursorStyle::none, false},
      {"", "", "", "", ColourMode::eight, CursorStyle::none, false},
  };
  for (const ProfileCase& c : cases) {
    const auto profile = platform::detectTerminalProfile(c.term, c.colorTerm, c.tmux, c.vte);
    EXPECT_EQ(profile.colours, c.colours) << c.term;
    // The two gnome rows share their term, so the message needs vte as well to tell which one
    // failed.
    EXPECT_EQ(profile.cursor, c.cursor) << c.term << " " << c.vte;
    EXPECT_EQ(profile.metaSendsEscape, c.meta) << c.term;
  }
}

}  // namespace
