#include "platform/web/page_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/memory/manual_frame_clock.h"
#include "support/printers.h"

namespace {

using platform::Cell;
using platform::CursorShape;
using platform::PageFrame;
using namespace std::chrono_literals;

class FakeScreen : public platform::PageScreen {
 public:
  // Keeps a copy, so that a test can still look at an earlier frame after later ones have come.
  void show(const PageFrame& frame) override { frames.push_back(frame); }
  std::vector<PageFrame> frames;
};

struct Rig {
  Rig() { cells.reset(80, 50, 49, Cell{}); }
  // Rows and columns count from 1 here but from 0 in a frame, so row 3 is reported as 2 in
  // changedRows. The text has to fit in the row, as its length is not checked. The 0x1e is the
  // second byte of each cell in a frame.
  void write(int row, const char* text) {
    for (int c = 0; text[c] != '\0'; ++c) {
      cells.put(row, c + 1, Cell{static_cast<std::uint8_t>(text[c]), 0x1e});
    }
  }
  FakeScreen screen;
  platform::ManualFrameClock clock;
  // Declared after screen and clock because members are built in the order of declaration and
  // destroyed in reverse: both exist for as long as the display that uses them.
  platform::PageDisplay display{screen, clock};
  platform::ScreenBuffer cells;
};

TEST(PageDisplay, TheFirstFrameHasEveryRowThenOnlyTheRowsThatChanged) {
  Rig rig;
  rig.display.present(rig.cells, true);
  ASSERT_EQ(rig.screen.frames.size(), 1u);
  EXPECT_EQ(rig.screen.frames[0].changedRows.size(), 50u);
  EXPECT_EQ(rig.screen.frames[0].cells.size(), 50u * 80 * 2);

  rig.write(3, "Hei");
  rig.write(7, "x");
  rig.display.present(rig.cells, true);
  ASSERT_EQ(rig.screen.frames.size(), 2u);
  const PageFrame& frame = rig.screen.frames[1];
  EXPECT_EQ(frame.changedRows, (std::vector<int>{2, 6}));
  EXPECT_EQ(frame.cells[0], 'H');
  EXPECT_EQ(frame.cells[1], 0x1e);
  EXPECT_EQ(frame.cells[4], 'i');
  // A frame packs the rows it sends one after another, two bytes a cell. Row 6 is the second one
  // sent, so it starts at 80 * 2 = 160 and not at its place on the screen.
  EXPECT_EQ(frame.cells[80 * 2], 'x');
  // Sending the rows clears the buffer's damage. A frame held back must leave it, or the change
  // would be lost.
  EXPECT_FALSE(rig.cells.anyDamage());

  // A row written again with what it shows already is not sent; nor is a frame with nothing
  // new and no cursor.
  rig.write(3, "Hei");
  rig.display.present(rig.cells, true);
  EXPECT_EQ(rig.screen.frames.size(), 2u);
}

TEST(PageDisplay, StreamingFramesComeAtMostOneAnIntervalAndTheBellWithTheNext) {
  Rig rig;
  rig.display.present(rig.cells, true);
  rig.write(1, "a");
  rig.display.bell();
  rig.display.bell();
  EXPECT_FALSE(rig.display.frameDue());
  rig.display.present(rig.cells, false);  // too soon: the row waits
  EXPECT_EQ(rig.screen.frames.size(), 1u);
  EXPECT_TRUE(rig.cells.anyDamage());
  // Enough for the interval to pass: frameDue was false before this and is true after it.
  rig.clock.advance(17ms);
  EXPECT_TRUE(rig.display.frameDue());
  rig.display.present(rig.cells, false);
  ASSERT_EQ(rig.screen.frames.size(), 2u);
  EXPECT_EQ(rig.screen.frames[1].changedRows, std::vector<int>{0});
  EXPECT_TRUE(rig.screen.frames[1].bell);  // once for both
  rig.write(1, "b");
  rig.display.present(rig.cells, true);  // complete: at once
  ASSERT_EQ(rig.screen.frames.size(), 3u);
  EXPECT_FALSE(rig.screen.frames[2].bell);
}

// A clock that moves on a little with every reading, and counts them.
class CountingClock : public platform::FrameClock {
 public:
  platform::FramePacer::Clock::time_point now() override {
    ++readings;
    return now_;
  }
  platform::FramePacer::Clock::duration resolution() const override { return {}; }
  void advance(platform::FramePacer::Clock::duration by) { now_ += by; }
  int readings = 0;

 private:
  platform::FramePacer::Clock::time_point now_{};
};

TEST(PageDisplay, WhileOutputStreamsTheClockIsAskedAFewTimesAnIntervalAndFramesStillComeEachOne) {
  // The screen asks whether a frame is due for every line and, when one is, shows it; here
  // 10,000 lines an interval for 100 intervals, then a wait for a key, then a slow stream.
  FakeScreen screen;
  CountingClock clock;
  platform::PageDisplay display{screen, clock};
  platform::ScreenBuffer cells;
  cells.reset(80, 50, 49, Cell{});
  display.present(cells, true);
  constexpr int kLines = 10'000;
  const auto step = platform::FramePacer::kInterval / kLines;
  int line = 0;
  const auto streamLine = [&] {
    cells.put(1 + line % 49, 1, Cell{static_cast<std::uint8_t>('a' + line % 26), 0x07});
    ++line;
    if (display.frameDue()) display.present(cells, false);
    clock.advance(step);
  };
  for (int i = 0; i < 100 * kLines; ++i) streamLine();
  const std::size_t streamed = screen.frames.size() - 1;
  EXPECT_GE(streamed, 95u);
  EXPECT_LE(streamed, 101u);
  // Every line asked in the first interval, a few times an interval after it.
  EXPECT_LT(clock.readings, kLines + 100 * 64);
  EXPECT_GT(clock.readings, 100 * 16);

  // A wait for a key: then a line long after it is shown at once, and so is the next one an
  // interval later.
  display.present(cells, true);
  const std::size_t waited = screen.frames.size();
  clock.advance(5s);
  streamLine();
  EXPECT_EQ(screen.frames.size(), waited + 1);
  clock.advance(17ms);
  streamLine();
  EXPECT_EQ(screen.frames.size(), waited + 2);
}

TEST(PageDisplay, TheCursorIsShownOnTheScreenAndTheLastFrameSaysSo) {
  Rig rig;
  rig.cells.cursorRow = 17;
  rig.cells.cursorColumn = 81;  // the deferred wrap: shown in the last column
  rig.cells.cursorShape = CursorShape::lowerHalf;
  rig.display.present(rig.cells, true);
  // A frame that changes no cell still moves a cursor in view.
  rig.cells.cursorColumn = 5;
  rig.display.present(rig.cells, true);
  ASSERT_EQ(rig.screen.frames.size(), 2u);
  // Row 17 counted from 1 is 16 from 0. Column 81 is first held to the last column, 80, and then
  // becomes 79.
  EXPECT_EQ(rig.screen.frames[0].cursorRow, 16);
  EXPECT_EQ(rig.screen.frames[0].cursorColumn, 79);
  EXPECT_EQ(rig.screen.frames[0].cursorShape, CursorShape::lowerHalf);
  EXPECT_TRUE(rig.screen.frames[1].changedRows.empty());
  EXPECT_EQ(rig.screen.frames[1].cursorColumn, 4);

  rig.display.setMode(platform::VideoMode::colourText, 80, 25);
  // Brings the buffer to the size just given to setMode before the last frame is taken from it.
  rig.cells.reset(80, 25, 24, Cell{});
  rig.display.finish(rig.cells);
  ASSERT_EQ(rig.screen.frames.size(), 3u);
  EXPECT_TRUE(rig.screen.frames[2].last);
  EXPECT_EQ(rig.screen.frames[2].rows, 25);
  EXPECT_EQ(rig.screen.frames[2].changedRows.size(), 25u);  // a new size: every row
  rig.write(1, "late");
  rig.display.present(rig.cells, true);
  EXPECT_EQ(rig.screen.frames.size(), 3u);  // nothing after the end
}

}  // namespace
