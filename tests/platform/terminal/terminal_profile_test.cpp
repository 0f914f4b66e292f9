/*
 * Checks how strings taken from the environment become a terminal profile, and which terminal
 * names count as able to place the cursor. The values are passed as arguments, so the tests
 * neither read nor change the process's own environment. One test walks a table of terminals, one
 * compares pairs of profiles that differ in a single argument, and one asks about the terminal
 * name alone.
 */
#include "platform/terminal/terminal_profile.h"

#include <gtest/gtest.h>

#include "support/printers.h"

namespace {

using platform::ColourMode;
using platform::CursorStyle;

// The first four fields are in the order of the arguments of detectTerminalProfile; the last three
// are what it must return.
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
  // Several rows differ in one value to pin down its effect: a tmux value turns meta off for
  // xterm-256color and gives screen a cursor style, and the two gnome rows differ only in the VTE
  // number.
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
    EXPECT_EQ(profile.cursor, c.cursor) << c.term << " " << c.vte;
    EXPECT_EQ(profile.metaSendsEscape, c.meta) << c.term;
  }
}

// NO_COLOR set and not empty: no colours on any terminal; the rest of the profile as ever.
TEST(TerminalProfile, NoColorMeansMonochrome) {
  for (const char* term : {"xterm-256color", "linux", "vt220", ""}) {
    // "truecolor" is passed in both calls, so the last argument has to win even over a terminal
    // that announces full colour.
    const auto plain = platform::detectTerminalProfile(term, "truecolor", "", "", "");
    const auto mono = platform::detectTerminalProfile(term, "truecolor", "", "", "1");
    EXPECT_NE(plain.colours, ColourMode::monochrome) << term;
    EXPECT_EQ(mono.colours, ColourMode::monochrome) << term;
    EXPECT_EQ(mono.cursor, plain.cursor) << term;
  }
}

// Only a dumb terminal cannot place the cursor; an empty or unknown TERM is taken as one that
// can (ECMA-48 is all the program sends).
TEST(TerminalProfile, OnlyDumbCannotPlaceTheCursor) {
  EXPECT_FALSE(platform::terminalAddressesCursor("dumb"));
  // "dumb-emacs" shows that the whole name is compared, not just its beginning.
  for (const char* term : {"", "vt100", "xterm", "linux", "dumb-emacs"}) {
    EXPECT_TRUE(platform::terminalAddressesCursor(term)) << term;
  }
}

}  // namespace
