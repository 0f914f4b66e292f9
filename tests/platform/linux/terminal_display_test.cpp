// The terminal display over a real pseudo-terminal: frames coalesced while output streams,
// complete frames when asked, a terminal that stops reading never holds the program up, and
// what arrived shows the screen (checked with libvterm where it is installed).
#include "platform/linux/terminal_display.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/linux/terminal_session.h"
#include "platform/memory/manual_frame_clock.h"
#include "support/pseudo_terminal.h"

#ifdef QB_HAVE_VTERM
#include <vterm.h>

#include "platform/cp437.h"
#endif

namespace {

using platform::Cell;
using platform::ScreenBuffer;

using testing_support::PseudoTerminal;

void fillScreen(ScreenBuffer& screen, int seed) {
  for (int r = 1; r <= screen.rows(); ++r) {
    for (int c = 1; c <= screen.columns(); ++c) {
      screen.put(r, c,
                 Cell{static_cast<std::uint8_t>('A' + (r + c + seed) % 26),
                      static_cast<std::uint8_t>((r + seed) % 128)});
    }
  }
}

platform::TerminalProfile profile() {
  platform::TerminalProfile p;
  p.cursor = platform::CursorStyle::decscusr;
  return p;
}

// The display on a pseudo-terminal of 80 x 50, paced by a clock the test moves, and a screen
// of that size.
struct TerminalDisplay : ::testing::Test {
  PseudoTerminal term;
  platform::TerminalSession session{-1, term.slave()};
  platform::ManualFrameClock clock;
  platform::TerminalDisplay display{session, profile(), clock};
  ScreenBuffer screen;

  void SetUp() override {
    if (!term.ok()) GTEST_SKIP() << "no pseudo-terminal";
    screen.reset(80, 50, 49, Cell{0x20, 0x07});
  }
};

TEST_F(TerminalDisplay, CoalescesStreamingFramesAndShowsCompleteOnes) {
  display.present(screen, false);
  EXPECT_EQ(display.frames(), 1u);
  screen.put(5, 5, Cell{'x', 0x0B});
  clock.advance(std::chrono::milliseconds(16));
  display.present(screen, false);  // within the same sixtieth of a second: waits
  EXPECT_EQ(display.frames(), 1u);
  EXPECT_TRUE(screen.anyDamage());  // the damage stays for the frame that comes
  display.present(screen, true);
  EXPECT_EQ(display.frames(), 2u);
  EXPECT_FALSE(screen.anyDamage());
  EXPECT_NE(term.received().find("\x1b[5;5H\x1b[96mx"), std::string::npos);
}

// Bells ring with the frames: many asked for between two frames ring once, after that
// frame's cells.
TEST_F(TerminalDisplay, BellsRingOnceAFrame) {
  display.present(screen, true);
  std::size_t before = term.received().size();
  auto bells = [this, &before] {
    const std::string since = term.received().substr(before);
    before += since.size();
    return std::count(since.begin(), since.end(), '\a');
  };

  // Every line shown with a bell in it: each frame made rings once, however many lines it
  // shows (the frames are paced, so there are far fewer of them than lines).
  const std::uint64_t framesBefore = display.frames();
  for (int i = 0; i < 50; ++i) {
    screen.put(10, 1 + i, Cell{'x', 0x07});
    display.bell();
    clock.advance(std::chrono::milliseconds(1));
    display.present(screen, false);
  }
  display.present(screen, true);
  const auto frames = static_cast<std::ptrdiff_t>(display.frames() - framesBefore);
  EXPECT_EQ(bells(), frames);
  EXPECT_LT(frames, 50);
  EXPECT_TRUE(term.received().ends_with("x\a")) << "the bell after the cells";

  // A streaming frame that comes once the interval has passed carries the bell too.
  display.bell();
  display.bell();
  clock.advance(std::chrono::milliseconds(17));
  display.present(screen, false);
  EXPECT_EQ(bells(), 1);
  display.present(screen, true);
  EXPECT_EQ(bells(), 0);  // rung already
}

// A terminal that stops reading: the frames wait (the program goes on), and once it reads
// again a complete frame brings it up to date.
TEST_F(TerminalDisplay, TerminalThatStopsReadingNeverHoldsTheProgramUp) {
  display.present(screen, true);
  term.received();

  term.pause(true);
  const int changes = 60;
  int lastShown = -1;
  for (int i = 0; i < changes; ++i) {
    fillScreen(screen, i);  // every frame a full repaint: the terminal's buffer fills quickly
    clock.advance(std::chrono::milliseconds(18));
    const std::uint64_t frames = display.frames();
    display.present(screen, false);
    if (display.frames() > frames) lastShown = i;
  }
  EXPECT_LT(display.frames(), 1u + changes / 2);
  EXPECT_TRUE(screen.anyDamage());
  ASSERT_GE(lastShown, 0);
  // Back to the last frame that was made: nothing new to draw, yet the complete frame must
  // see that the terminal takes what it had not taken.
  fillScreen(screen, lastShown);
  term.pause(false);
  display.present(screen, true);
  const std::string shown = term.received();
  screen.cursorRow = 20;
  screen.cursorColumn = 7;
  screen.cursorShape = platform::CursorShape::underline;
  display.present(screen, true);
  const std::string received = term.received();

#ifdef QB_HAVE_VTERM
  VTerm* vt = vterm_new(50, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* vs = vterm_obtain_screen(vt);
  vterm_screen_reset(vs, 1);
  vterm_input_write(vt, shown.data(), shown.size());
  int wrong = 0;
  for (int r = 1; r <= 50; ++r) {
    for (int c = 1; c <= 80; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(vs, VTermPos{r - 1, c - 1}, &cell);
      const char want = static_cast<char>(screen.at(r, c).character);
      if (cell.chars[0] != static_cast<std::uint32_t>(want)) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  vterm_input_write(vt, received.data() + shown.size(), received.size() - shown.size());
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
  EXPECT_EQ(cursor.row, 19);
  EXPECT_EQ(cursor.col, 6);
  vterm_free(vt);
#else
  EXPECT_NE(received.find("\x1b[20;7H"), std::string::npos);
#endif
}

TEST_F(TerminalDisplay, FinishPutsTheTerminalBack) {
  screen.reset(80, 25, 24, Cell{0x20, 0x07});
  screen.put(3, 1, Cell{'z', 0x07});
  screen.cursorShape = platform::CursorShape::lowerHalf;
  display.present(screen, true);
  const std::size_t before = term.received().size();
  screen.cursorShape = platform::CursorShape::hidden;
  display.finish(screen);
  const std::string end = term.received().substr(before);
  EXPECT_NE(end.find("\x1b[0 q"), std::string::npos) << "cursor shape";
  EXPECT_NE(end.find("\x1b[?25h"), std::string::npos) << "cursor shown";
  EXPECT_NE(end.find("\x1b[?7h"), std::string::npos) << "autowrap";
  // Last: the rows below the last used row erased, the cursor on the first of them.
  EXPECT_TRUE(end.ends_with("\x1b[0m\x1b[4H\x1b[J")) << end;
  const std::size_t finished = term.received().size();
  display.present(screen, true);  // nothing more after the end
  EXPECT_EQ(term.received().size(), finished);
}

}  // namespace
