/*
 * Checks that a ConsoleDisplay makes a real console buffer look like the ScreenBuffer it is given.
 * A test edits the screen model, calls present or another method of the display, then reads the
 * console's cells back and compares them through differences(). ConsoleBuffer gives each test a
 * buffer of its own, filled beforehand so that unwritten cells stand out. The model counts rows
 * and columns from 1 and the console from 0, which accounts for the offsets of one in the expected
 * cursor positions. Without a console the tests skip themselves, or fail where one was promised.
 */
#include "platform/windows/console_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/memory/manual_frame_clock.h"
#include "platform/windows/console/console_fixture.h"
#include "platform/windows/wide_text.h"

namespace {

using platform::Cell;
using platform::ConsoleDisplay;
using platform::CursorShape;
using platform::ScreenBuffer;

constexpr WORD kStartupAttributes = 0x1E;  // a console that is not black and grey to begin with

// A console screen buffer of its own for each test, of a given window size, so the test
// neither sees nor disturbs what the terminal shows.
class ConsoleBuffer {
 public:
  // The window's corners are inclusive, so 80 columns end at 79. The handle is not checked here;
  // the tests call SKIP_WITHOUT_CONSOLE to stop where there is no console.
  ConsoleBuffer(SHORT columns, SHORT rows) {
    handle_ =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    // The window must fit the buffer at every step: shrink the window first, then set both.
    SMALL_RECT tiny{0, 0, 0, 0};
    SetConsoleWindowInfo(handle_, TRUE, &tiny);
    SetConsoleScreenBufferSize(handle_, COORD{columns, rows});
    SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
    SetConsoleWindowInfo(handle_, TRUE, &window);
    // Sets the attributes for later writing, while cells already there keep theirs. differences()
    // expects this value wherever the screen model has no cell.
    SetConsoleTextAttribute(handle_, kStartupAttributes);
    DWORD written = 0;
    // Question marks make a cell the display forgot visible: over a buffer of spaces, a missed
    // blank would pass unnoticed.
    FillConsoleOutputCharacterW(handle_, L'?', static_cast<DWORD>(columns * rows), COORD{0, 0},
                                &written);
  }
  ~ConsoleBuffer() { CloseHandle(handle_); }
  ConsoleBuffer(const ConsoleBuffer&) = delete;
  ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

  HANDLE handle() const { return handle_; }
  CONSOLE_SCREEN_BUFFER_INFO info() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(handle_, &info);
    return info;
  }
  // Returns the cells row by row, so row r and column c, both from 0, are at r * dwSize.X + c. The
  // size is asked for at each call, because a test may change it in between.
  std::vector<CHAR_INFO> cells() const {
    const CONSOLE_SCREEN_BUFFER_INFO now = info();
    std::vector<CHAR_INFO> all(static_cast<std::size_t>(now.dwSize.X * now.dwSize.Y));
    SMALL_RECT region{0, 0, static_cast<SHORT>(now.dwSize.X - 1),
                      static_cast<SHORT>(now.dwSize.Y - 1)};
    // The region is written back with the part really read, so it cannot be a constant.
    ReadConsoleOutputW(handle_, all.data(), now.dwSize, COORD{0, 0}, &region);
    return all;
  }
  CONSOLE_CURSOR_INFO cursor() const {
    CONSOLE_CURSOR_INFO cursor{};
    GetConsoleCursorInfo(handle_, &cursor);
    return cursor;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Gives the low 16 bits as four digits, highest first, which fits both a WCHAR and a WORD: 0x1E
// becomes 001E.
std::string hex(unsigned value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (int shift = 12; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
  return text;
}

// Compares the console's whole buffer with the screen model shown from screen cell (top, left): the
// screen's cells as their glyphs and attributes (blink dropped), the rest of the window blank
// in the console's own attributes. Returns the first differences, or nothing.
std::string differences(const ConsoleBuffer& console, const ScreenBuffer& screen, int top = 1,
                        int left = 1) {
  // The loops run over the console's size, not the model's, so cells beyond the screen are checked
  // too. In an 80 x 50 buffer with a 25-row screen, rows 26 to 50 must be blank in the startup
  // attributes.
  const CONSOLE_SCREEN_BUFFER_INFO info = console.info();
  const std::vector<CHAR_INFO> cells = console.cells();
  std::string found;
  int count = 0;
  for (int r = 0; r < info.dwSize.Y; ++r) {
    for (int c = 0; c < info.dwSize.X; ++c) {
      const CHAR_INFO& got = cells[static_cast<std::size_t>(r * info.dwSize.X + c)];
      const int screenRow = top + r;
      const int screenColumn = left + c;
      WCHAR character = L' ';
      WORD attributes = kStartupAttributes;
      if (screenRow <= screen.rows() && screenColumn <= screen.columns()) {
        const Cell cell = screen.at(screenRow, screenColumn);
        character = platform::glyphCharacter(cell.character);
        // Bit 7 is the blink bit: 0xCF, blinking white on red, is expected on the console as 0x4F.
        attributes = static_cast<WORD>(cell.attribute & 0x7F);
      }
      if (got.Char.UnicodeChar == character && got.Attributes == attributes) continue;
      // Counts every difference but describes just the first five, so a wholly wrong screen does
      // not bury the message.
      if (++count <= 5) {
        found += "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) + ": " +
                 hex(got.Char.UnicodeChar) + "/" + hex(got.Attributes) + " instead of " +
                 hex(character) + "/" + hex(attributes) + "\n";
      }
    }
  }
  if (count > 5) found += std::to_string(count) + " cells differ\n";
  return found;
}

// The text is taken as bytes of the screen's character set, one cell each, so k\x84ytit fills six
// cells. There is no wrapping: the caller keeps the text within the row.
void putText(ScreenBuffer& screen, int row, int column, std::string_view text,
             std::uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    screen.put(row, column + static_cast<int>(i),
               Cell{static_cast<std::uint8_t>(text[i]), attribute});
  }
}

// An edit gets the display as well as the screen, because a change of mode has to be made on both.
struct Step {
  const char* what;
  std::function<void(ScreenBuffer&, ConsoleDisplay&)> edit;
};

// The display on a console buffer of its own with an 80 x 50 window, paced by the steady clock.
struct ConsoleDisplayOf80x50 : ::testing::Test {
  ConsoleBuffer console{80, 50};
  platform::SteadyFrameClock clock;
  ConsoleDisplay display{console.handle(), clock};
  ScreenBuffer screen;

  // The macro returns from the function it stands in. Here that is SetUp, and after a skip or
  // fatal failure there GoogleTest does not run the test's body.
  void SetUp() override { SKIP_WITHOUT_CONSOLE(); }
};

// After each frame the console's cells are the screen model's, whatever the frame changed.
TEST_F(ConsoleDisplayOf80x50, EachFrameLeavesTheConsoleShowingTheScreen) {
  const Step steps[] = {
      {"the program's screen, cleared",
       [](ScreenBuffer& s, ConsoleDisplay& d) {
         d.setMode(platform::VideoMode::colourText, 80, 50);
         s.reset(80, 50, 49, Cell{0x20, 0x07});
       }},
      {"the title bar",
       [](ScreenBuffer& s, ConsoleDisplay&) {
         s.fill(1, 1, 80, Cell{0x20, 0x4F});
         putText(s, 1, 2, "Quillborrow 2000 - satunnaisten lauseiden generaattori", 0x4F);
       }},
      {"text in colours, the grey on blue that a console host is known to draw wrongly",
       [](ScreenBuffer& s, ConsoleDisplay&) {
         putText(s, 3, 1, " Loading...", 0x07);
         putText(s, 4, 1, " OK.", 0x0A);
         putText(s, 5, 1, "yellow on blue", 0x1E);
         putText(s, 5, 15, "grey on blue", 0x17);
         putText(s, 6, 1, "blinking white on red", 0xCF);
       }},
      {"every byte's glyph, control bytes and the house among them",
       [](ScreenBuffer& s, ConsoleDisplay&) {
         for (int b = 0; b < 256; ++b) {
           // Lays the bytes out 64 to a row from row 8: byte 255 lands at row 11, column 64. The
           // mask keeps the blink bit out of the attributes.
           s.put(8 + b / 64, 1 + b % 64,
                 Cell{static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(b & 0x7F)});
         }
       }},
      {"one changed cell",
       [](ScreenBuffer& s, ConsoleDisplay&) {
         s.put(20, 40, Cell{'X', 0x70});
       }},
      {"the last cell of the last row, which must not scroll the console",
       [](ScreenBuffer& s, ConsoleDisplay&) {
         s.put(50, 80, Cell{'#', 0x2F});
       }},
      {"the text area scrolled up by one",
       [](ScreenBuffer& s, ConsoleDisplay&) {
         // Rows 1 to 49 move and row 50 stays, so the # placed there by the step before must still
         // be in its place.
         s.scrollUp(1, 49, Cell{0x20, 0x07});
       }},
      {"three scrolls and a new line in one frame",
       [](ScreenBuffer& s, ConsoleDisplay&) {
         // The model moves three rows before the display sees any of it, so a single frame has to
         // account for all three scrolls and the new text.
         for (int i = 0; i < 3; ++i) s.scrollUp(1, 49, Cell{0x20, 0x01});
         putText(s, 49, 1, "Kokki korjaa rusetin", 0x07);
       }},
      {"the bottom row's labels",
       [](ScreenBuffer& s, ConsoleDisplay&) { putText(s, 50, 1, "1       2       3", 0x70); }},
      {"the whole screen in one colour",
       [](ScreenBuffer& s, ConsoleDisplay&) {
         s.fillAll(Cell{0xB1, 0x31});
       }},
      {"a new mode of 25 rows: the rows below are the console's again",
       [](ScreenBuffer& s, ConsoleDisplay& d) {
         d.setMode(platform::VideoMode::colourText, 80, 25);
         s.reset(80, 25, 24, Cell{0x20, 0x07});
         putText(s, 1, 1, " Kiitos kun k\x84ytit Quillborrow 2000 - ohjelmaa !!!", 0x0F);
       }},
  };
  // The steps share one screen and one display, so each frame starts from what the one before left
  // on the console. Their order is part of the test.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.edit(screen, display);
    display.present(screen, true);
    EXPECT_EQ(differences(console, screen), "");
    // Presenting has to clear the damage, or the next step would start with changes already shown.
    EXPECT_FALSE(screen.anyDamage());
  }
}

TEST_F(ConsoleDisplayOf80x50, ShowsTheCursorOnlyWhereAndHowTheEditorHasIt) {
  screen.reset(80, 50, 49, Cell{0x20, 0x07});
  struct Case {
    CursorShape shape;
    int row;
    int column;
    bool visible;
    DWORD size;
    SHORT x;
    SHORT y;
  };
  // x and y are the model's column and row less one: column 39 of row 17 is x 38, y 16. Column 81
  // counts as 80 and gives x 79.
  const Case cases[] = {
      {CursorShape::underline, 17, 39, true, ConsoleDisplay::kUnderlineSize, 38, 16},
      {CursorShape::lowerHalf, 17, 40, true, ConsoleDisplay::kHalfBlockSize, 39, 16},
      {CursorShape::hidden, 18, 1, false, 0, 0, 0},
      // In the deferred-wrap state (one past the last column) it shows in the last column.
      {CursorShape::underline, 49, 81, true, ConsoleDisplay::kUnderlineSize, 79, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row * 100 + c.column);
    screen.cursorShape = c.shape;
    screen.cursorRow = c.row;
    screen.cursorColumn = c.column;
    display.present(screen, true);
    const CONSOLE_CURSOR_INFO cursor = console.cursor();
    EXPECT_EQ(cursor.bVisible != FALSE, c.visible);
    // The size and position of a hidden cursor are not checked; the zeros in its case are only
    // fillers.
    if (!c.visible) continue;
    EXPECT_EQ(cursor.dwSize, c.size);
    EXPECT_EQ(console.info().dwCursorPosition.X, c.x);
    EXPECT_EQ(console.info().dwCursorPosition.Y, c.y);
  }
}

TEST(ConsoleDisplay, ASmallWindowShowsThePartAroundTheCursor) {
  SKIP_WITHOUT_CONSOLE();
  ConsoleBuffer console(60, 30);
  platform::SteadyFrameClock clock;
  ConsoleDisplay display(console.handle(), clock);
  ScreenBuffer screen;
  screen.reset(80, 50, 49, Cell{0x20, 0x07});
  // Each row is marked at column 1 and at column 70, so a window shifted wrongly up, down or
  // sideways shows other text than expected.
  for (int r = 1; r <= 50; ++r) {
    putText(screen, r, 1, "row " + std::to_string(r), 0x07);
    putText(screen, r, 70, "end " + std::to_string(r), 0x0E);
  }
  screen.cursorShape = CursorShape::underline;
  struct Case {
    int row;
    int column;
    int top;
    int left;
  };
  // The cases build on each other. In the window of 60 x 30, row 45 needs top 45 - 30 + 1 = 16,
  // and row 40 keeps that top only because row 45 came first. Column 75 needs left 75 - 60 + 1 =
  // 16.
  const Case cases[] = {
      {10, 1, 1, 1},    {45, 1, 16, 1},  // down: as far as keeps the row in view
      {40, 1, 16, 1},                    // still in view: the window stays
      {40, 75, 16, 16},  // sideways, on the same row, as far as brings the cursor back
      {41, 75, 16, 16},  // a row of its own: as much of it left of the cursor as fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row * 100 + c.column);
    screen.cursorRow = c.row;
    screen.cursorColumn = c.column;
    display.present(screen, true);
    EXPECT_EQ(display.viewport().top, c.top);
    EXPECT_EQ(display.viewport().left, c.left);
    EXPECT_EQ(differences(console, screen, c.top, c.left), "");
    EXPECT_EQ(console.info().dwCursorPosition.Y, c.row - c.top);
    EXPECT_EQ(console.info().dwCursorPosition.X, c.column - c.left);
  }
}

TEST_F(ConsoleDisplayOf80x50, ANewWindowSizeIsTakenAtOnce) {
  screen.reset(80, 50, 49, Cell{0x20, 0x07});
  for (int r = 1; r <= 50; ++r) putText(screen, r, 1, "row " + std::to_string(r), 0x07);
  screen.cursorShape = CursorShape::underline;
  screen.cursorRow = 45;
  display.present(screen, true);
  EXPECT_EQ(differences(console, screen), "");
  // The window becomes 80 x 30 while the program waits for a key.
  SMALL_RECT window{0, 0, 79, 29};
  // The window shrinks before the buffer, since a console buffer may not be smaller than its
  // window.
  ASSERT_TRUE(SetConsoleWindowInfo(console.handle(), TRUE, &window));
  ASSERT_TRUE(SetConsoleScreenBufferSize(console.handle(), COORD{80, 30}));
  // No present follows: resized() alone has to redraw from the screen shown last. With the cursor
  // on row 45 and 30 rows, the top becomes 45 - 30 + 1 = 16.
  display.resized();
  EXPECT_EQ(display.viewport().top, 16);
  EXPECT_EQ(differences(console, screen, 16), "");
}

// While output streams, a frame comes at most once an interval (here: never a second one);
// a complete frame, before a wait for a key, always and at once.
TEST(ConsoleDisplay, StreamingFramesArePacedAndCompleteOnesAreNot) {
  SKIP_WITHOUT_CONSOLE();
  ConsoleBuffer console(80, 50);
  platform::ManualFrameClock clock;
  // The test does not advance the manual clock, so with an interval of an hour no second streaming
  // frame falls due, however slowly the test runs.
  ConsoleDisplay display(console.handle(), clock, std::chrono::hours(1));
  ScreenBuffer screen;
  screen.reset(80, 50, 49, Cell{0x20, 0x07});
  putText(screen, 1, 1, "first", 0x07);
  display.present(screen, false);  // the first frame is due
  EXPECT_EQ(differences(console, screen), "");
  putText(screen, 2, 1, "second", 0x0B);
  display.present(screen, false);
  EXPECT_NE(differences(console, screen), "");
  EXPECT_TRUE(screen.anyDamage());  // the frame waits with its damage
  display.present(screen, true);
  EXPECT_EQ(differences(console, screen), "");
  EXPECT_FALSE(screen.anyDamage());
}

TEST(ConsoleDisplay, TheEndPutsTheCursorBackBelowTheLastRowUsed) {
  SKIP_WITHOUT_CONSOLE();
  ConsoleBuffer console(80, 50);
  // A size of 40 set beforehand, so that the check at the end can tell this cursor put back from
  // one merely made visible.
  CONSOLE_CURSOR_INFO found{40, TRUE};
  SetConsoleCursorInfo(console.handle(), &found);
  {
    // The inner block ends the display's life before the cursor is checked, so the result covers
    // both finish() and the destructor.
    platform::SteadyFrameClock clock;
    ConsoleDisplay display(console.handle(), clock);
    ScreenBuffer screen;
    screen.reset(80, 25, 24, Cell{0x20, 0x07});
    putText(screen, 1, 1, " Kiitos", 0x0F);
    putText(screen, 7, 1, " Uusimmat versiot", 0x07);
    screen.cursorShape = CursorShape::hidden;
    screen.cursorRow = 8;
    display.present(screen, false);
    EXPECT_FALSE(console.cursor().bVisible);
    display.finish(screen);
    EXPECT_EQ(differences(console, screen), "");
  }
  EXPECT_EQ(console.cursor().bVisible, TRUE);
  EXPECT_EQ(console.cursor().dwSize, 40u);
  EXPECT_EQ(console.info().dwCursorPosition.X, 0);
  // y 7 is the model's row 8, the one right below the last text in row 7.
  EXPECT_EQ(console.info().dwCursorPosition.Y, 7);
}

TEST(ConsoleDisplay, ADisplayThatShowedNothingLeavesTheConsoleAlone) {
  SKIP_WITHOUT_CONSOLE();
  ConsoleBuffer console(80, 50);
  // The buffer is full of question marks, so even clearing it would show as a change in the
  // comparison below.
  const std::vector<CHAR_INFO> before = console.cells();
  {
    platform::SteadyFrameClock clock;
    ConsoleDisplay display(console.handle(), clock);
    ScreenBuffer screen;
    display.finish(screen);
  }
  const std::vector<CHAR_INFO> after = console.cells();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    ASSERT_EQ(after[i].Char.UnicodeChar, before[i].Char.UnicodeChar) << i;
  }
}

}  // namespace
