#include "platform/terminal/frame_writer.h"

#include <gtest/gtest.h>

#include "support/printers.h"

namespace {

using platform::Cell;
using platform::CursorShape;
using platform::FrameWriter;
using platform::ScreenBuffer;

platform::TerminalProfile profile(platform::CursorStyle cursor = platform::CursorStyle::decscusr) {
  platform::TerminalProfile p;
  p.colours = platform::ColourMode::sixteen;
  p.cursor = cursor;
  return p;
}

// A 4 x 3 screen (rows 1-2 scroll) in a window of the same size.
struct FrameWriterOnASmallScreen : ::testing::Test {
  FrameWriterOnASmallScreen() : writer(profile()) {
    screen.reset(4, 3, 2, Cell{0x20, 0x07});
    writer.setWindow(3, 4);
    writer.start(first);
    writer.frame(first, screen);
  }
  std::string frame() {
    std::string out;
    writer.frame(out, screen);
    return out;
  }
  void text(int row, int column, std::string_view s, std::uint8_t attribute) {
    for (char c : s) screen.put(row, column++, Cell{static_cast<std::uint8_t>(c), attribute});
  }
  ScreenBuffer screen;
  FrameWriter writer;
  std::string first;
};

TEST_F(FrameWriterOnASmallScreen, FirstFrameTakesOverAndPaintsEveryCell) {
  EXPECT_EQ(first,
            "\x1b[?7l"       // autowrap off
            "\x1b[0m\n\n\n"  // the shell's lines scrolled up into the history
            "\x1b[?25l"      // cursor hidden while painting
            "\x1b[0m\x1b[H\x1b[K\x1b[2H\x1b[J\x1b[H"  // the window erased, not into the history
            "\x1b[0;37;40m    \x1b[2H    \x1b[3H    ");
  EXPECT_EQ(frame(), "");  // nothing changed, nothing sent
}

TEST_F(FrameWriterOnASmallScreen, SendsOnlyTheChangedCells) {
  struct Step {
    const char* what;
    std::function<void(FrameWriterOnASmallScreen&)> change;
    const char* bytes;
  };
  const Step steps[] = {
      {"one cell", [](FrameWriterOnASmallScreen& s) { s.text(2, 3, "x", 0x4F); },
       "\x1b[2;3H\x1b[97;41mx"},
      {"a short gap is rewritten, not skipped",
       [](FrameWriterOnASmallScreen& s) {
         s.text(1, 1, "a", 0x07);
         s.text(1, 3, "b", 0x07);
       },
       "\x1b[H\x1b[37;40ma b"},
      {"next to the last write: no move",
       [](FrameWriterOnASmallScreen& s) { s.text(1, 4, "c", 0x07); }, "c"},
      {"column 1 of the same row: a carriage return",
       [](FrameWriterOnASmallScreen& s) {
         s.text(3, 2, "d", 0x07);
         s.text(3, 4, "e", 0x02);
       },
       "\x1b[3;2Hd\x1b[4G\x1b[32me"},
  };
  for (const Step& step : steps) {
    step.change(*this);
    EXPECT_EQ(frame(), step.bytes) << step.what;
  }
}

// Terminals move the rows that a scroll pushes out at the top into their history, whether they
// were ever shown whole or not: the text area's scrolls are drawn in place instead.
TEST(FrameWriter, ScrollsAreDrawnInPlace) {
  // 20 x 4, rows 1-3 scroll, the window one row taller.
  FrameWriter writer(profile());
  ScreenBuffer screen;
  screen.reset(20, 4, 3, Cell{0x20, 0x07});
  writer.setWindow(5, 20);
  auto text = [&](int row, std::string_view s) {
    for (int c = 1; c <= screen.columns(); ++c) {
      screen.put(
          row, c,
          Cell{static_cast<std::uint8_t>(
                   c <= static_cast<int>(s.size()) ? s[static_cast<std::size_t>(c - 1)] : ' '),
               0x07});
    }
  };
  text(1, "one");
  text(2, "two");
  text(3, "three");
  text(4, "bottom");
  std::string out;
  writer.frame(out, screen);
  screen.scrollUp(1, 3, Cell{0x20, 0x07});
  screen.scrollUp(1, 3, Cell{0x20, 0x07});
  text(3, "new");
  out.clear();
  writer.frame(out, screen);
  // Each row rewritten where it differs; no line feed, no scroll region.
  EXPECT_EQ(out, "\x1b[Hthree\x1b[2H   \x1b[3Hnew  ");
}

TEST_F(FrameWriterOnASmallScreen, ShowsAndShapesTheCursor) {
  screen.cursorRow = 2;
  screen.cursorColumn = 2;
  screen.cursorShape = CursorShape::underline;
  EXPECT_EQ(frame(), "\x1b[2;2H\x1b[3 q\x1b[?25h");
  screen.cursorShape = CursorShape::lowerHalf;
  EXPECT_EQ(frame(), "\x1b[1 q");
  screen.cursorColumn = 5;  // the deferred wrap shows in the last column
  EXPECT_EQ(frame(), "\x1b[4G");
  screen.cursorShape = CursorShape::hidden;
  EXPECT_EQ(frame(), "\x1b[?25l");
}

TEST_F(FrameWriterOnASmallScreen, FinishPutsModesBackAndLeavesTheCursorBelowTheLastUsedRow) {
  screen.cursorShape = CursorShape::underline;
  frame();
  text(2, 1, "bye", 0x07);
  std::string out;
  writer.frame(out, screen);
  out.clear();
  writer.finish(out);
  // Modes back; below row 2 erased in the terminal's colours; the cursor on row 3.
  EXPECT_EQ(out, "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[0m\x1b[3H\x1b[J");
  // The last row of the window used: a line feed makes room for the prompt.
  text(3, 1, "end", 0x07);
  writer.frame(out, screen);
  out.clear();
  writer.finish(out);
  EXPECT_TRUE(out.ends_with("\x1b[?7h\x1b[3H\r\n")) << out;
}

TEST(FrameWriter, BlankScreenFinishesAtTheTopWithoutShapeReset) {
  FrameWriter writer(profile());
  ScreenBuffer screen;
  screen.reset(4, 3, 2, Cell{0x20, 0x07});
  std::string out;
  writer.frame(out, screen);
  out.clear();
  writer.finish(out);
  EXPECT_EQ(out, "\x1b[0m\x1b[?25h\x1b[?7h\x1b[0m\x1b[H\x1b[K\x1b[2H\x1b[J\x1b[H");
}

TEST(FrameWriter, LinuxConsoleCursorCodesAndNoneWhereUnknown) {
  for (auto [style, shapeBytes, resetBytes] :
       {std::tuple{platform::CursorStyle::linuxConsole, "\x1b[?2c", "\x1b[?0c"},
        std::tuple{platform::CursorStyle::none, "", ""}}) {
    FrameWriter writer(profile(style));
    ScreenBuffer screen;
    screen.reset(4, 3, 2, Cell{0x20, 0x07});
    writer.setWindow(3, 4);
    std::string out;
    writer.frame(out, screen);
    screen.cursorShape = CursorShape::underline;
    out.clear();
    writer.frame(out, screen);
    EXPECT_EQ(out, std::string("\x1b[H") + shapeBytes + "\x1b[?25h");
    EXPECT_EQ(writer.restoreSequence(),
              std::string("\x1b[0m\x1b[r") + resetBytes + "\x1b[?25h\x1b[?7h");
  }
}

// A frame is never longer than repainting the whole window.
TEST(FrameWriter, RepaintsWhenThatIsCheaperThanTheDifferences) {
  FrameWriter writer(profile());
  ScreenBuffer screen;
  screen.reset(80, 25, 24, Cell{0x20, 0x07});
  writer.setWindow(25, 80);
  std::string out;
  writer.frame(out, screen);
  // Every fourth cell changes, in alternating colours: moves and colours for each.
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; c += 4) {
      screen.put(r, c, Cell{'#', static_cast<std::uint8_t>((r + c) % 2 ? 0x1F : 0x4E)});
    }
  }
  std::string diff;
  writer.frame(diff, screen);
  FrameWriter fresh(profile());
  fresh.setWindow(25, 80);
  std::string repaint;
  fresh.frame(repaint, screen);
  EXPECT_LE(diff.size(), repaint.size());
  EXPECT_EQ(diff.find("\x1b[J"), std::string::npos);  // no erasing: the cells are overwritten
}

// Cells that change one in five, in the colour of the rest: skipping the four between costs a
// move each time, more than writing them, so the frame is the whole window written anew.
TEST(FrameWriter, ARepaintIsSentWhereTheDifferencesWouldBeLonger) {
  FrameWriter writer(profile());
  ScreenBuffer screen;
  screen.reset(80, 25, 24, Cell{'a', 0x07});
  writer.setWindow(25, 80);
  std::string out;
  writer.frame(out, screen);
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; c += 5) screen.put(r, c, Cell{'b', 0x07});
  }
  std::string row;
  for (int c = 1; c <= 80; ++c) row += c % 5 == 1 ? 'b' : 'a';
  std::string frame;
  writer.frame(frame, screen);
  // Each row whole, unchanged cells too; no more than the cells and a move to each row.
  EXPECT_NE(frame.find("\x1b[2H" + row), std::string::npos);
  EXPECT_LE(frame.size(), 25u * 80u + 25u * 5u);
  EXPECT_EQ(frame.find("\x1b[J"), std::string::npos);  // overwritten, not erased
}

// A window smaller than the screen shows the part around the cursor, sideways too, so that
// what is typed next to the cursor is in view.
TEST(FrameWriter, SmallWindowShowsThePartAroundTheCursor) {
  FrameWriter writer(profile());
  ScreenBuffer screen;
  screen.reset(80, 50, 49, Cell{0x20, 0x07});
  writer.setWindow(5, 20);
  const std::string typed = "Tiedosto, johon lauseet tallennetaan: lauseet.txt";
  for (std::size_t i = 0; i < typed.size(); ++i) {
    screen.put(3, static_cast<int>(i) + 1, Cell{static_cast<std::uint8_t>(typed[i]), 0x0A});
  }
  screen.cursorRow = 3;
  screen.cursorColumn = static_cast<int>(typed.size()) + 1;  // after the last character typed
  screen.cursorShape = CursorShape::underline;
  std::string out;
  writer.frame(out, screen);
  EXPECT_EQ(writer.viewport(), (platform::Viewport{1, 31, 5, 20, 3}));
  EXPECT_NE(out.find(typed.substr(30)), std::string::npos) << "columns 31 to 49 shown";
  EXPECT_EQ(out.find(typed.substr(0, 30)), std::string::npos) << "columns left of them not";
  EXPECT_TRUE(out.ends_with("\x1b[3;20H\x1b[3 q\x1b[?25h")) << "the cursor in the last column";

  // Home: back to the left edge, the start of the row in view again.
  screen.cursorColumn = 1;
  out.clear();
  writer.frame(out, screen);
  EXPECT_EQ(writer.viewport(), (platform::Viewport{1, 1, 5, 20, 3}));
  EXPECT_NE(out.find(typed.substr(0, 20)), std::string::npos);
  // Down the screen: rows follow as columns do.
  screen.cursorRow = 40;
  out.clear();
  writer.frame(out, screen);
  EXPECT_EQ(writer.viewport(), (platform::Viewport{36, 1, 5, 20, 40}));
}

// A screen of another size starts with the viewport at its top, and is drawn anew.
TEST(FrameWriter, NewScreenSizeStartsTheViewportAtTheTop) {
  FrameWriter writer(profile());
  ScreenBuffer screen;
  screen.reset(80, 50, 49, Cell{0x20, 0x07});
  writer.setWindow(24, 80);
  screen.cursorRow = 40;
  std::string out;
  writer.frame(out, screen);
  ASSERT_EQ(writer.viewport().top, 17);

  screen.reset(80, 25, 24, Cell{0x20, 0x07});
  screen.put(1, 1, Cell{'K', 0x07});
  screen.cursorRow = 8;
  out.clear();
  writer.frame(out, screen);
  EXPECT_EQ(writer.viewport().top, 1);
  EXPECT_NE(out.find("\x1b[H\x1b[K\x1b[2H\x1b[J"), std::string::npos);
  EXPECT_NE(out.find('K'), std::string::npos);
}

}  // namespace
