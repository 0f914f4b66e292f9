#include "console/text_screen.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "runtime/message_table.h"
#include "support/printers.h"
#include "support/raised_error.h"
#include "support/screen_rig.h"
#include "support/test_host.h"

namespace error = runtime::error;

namespace {

using console::TextScreen;
using platform::DisplayClass;
using testing_support::TestHost;
using testing_support::trimmedRow;

using Screen = testing_support::ScreenRig;
using testing_support::handledError;

// Nine items drawn from `words` by a small generator, `seed`: words with a blank between each
// two, and the items joined.
struct Statement {
  std::vector<std::string_view> items;
  std::string joined;
};

Statement nextStatement(std::uint32_t& seed, std::span<const std::string> words) {
  Statement statement;
  for (int i = 0; i < 9; ++i) {
    seed = seed * 1103515245u + 12345u;
    const std::string_view word =
        i % 2 ? std::string_view(" ") : std::string_view(words[(seed >> 16) % words.size()]);
    statement.items.push_back(word);
    statement.joined += word;
  }
  return statement;
}

struct Screen50 : Screen {
  Screen50() {
    screen.setSize(80, 50);
    screen.clear();
  }
};

TEST(TextScreen, EightyCharactersThenLineEndUseOneRow) {
  Screen50 s;
  s.screen.printItem(std::string(80, 'x'));
  EXPECT_EQ(s.screen.cursorColumn(), 81);  // the wrap is still pending
  s.screen.endLine();
  EXPECT_EQ(s.row(1), std::string(80, 'x'));
  EXPECT_EQ(s.screen.cursorRow(), 2);
  EXPECT_EQ(s.screen.cursorColumn(), 1);
  EXPECT_EQ(s.row(2), "");
}

TEST(TextScreen, EightyFirstCharacterGoesToTheNextRow) {
  Screen50 s;
  s.screen.printItem(std::string(80, 'a') + "b");
  EXPECT_EQ(s.row(1), std::string(80, 'a'));
  EXPECT_EQ(s.row(2), "b");
  EXPECT_EQ(s.screen.cursorRow(), 2);
  EXPECT_EQ(s.screen.cursorColumn(), 2);
}

TEST(TextScreen, FitRuleMovesAnItemThatDoesNotFit) {
  struct Case {
    int startColumn;
    std::size_t length;
    int expectRow;  // row where the item starts
  };
  const Case cases[] = {
      {75, 10, 2},  // 6 columns left: moved
      {75, 6, 1},   // exactly fits
      {1, 300, 1},  // too long for any row but already at column 1
      {2, 256, 2},  // 256 or more never fits
      {81, 1, 2},   // deferred wrap: no room at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.startColumn << "/" << c.length);
    Screen50 s;
    if (c.startColumn > 1)
      s.screen.printItem(std::string(static_cast<std::size_t>(c.startColumn - 1), '.'));
    s.screen.printItem(std::string(c.length, 'i'));
    const int column = c.expectRow == 1 ? c.startColumn : 1;
    EXPECT_EQ(s.screen.cells().at(c.expectRow, column).character, 'i');
  }
}

TEST(TextScreen, EmptyItemAlwaysFits) {
  Screen50 s;
  s.screen.printItem(std::string(80, 'x'));
  s.screen.printItem("");
  EXPECT_EQ(s.screen.cursorRow(), 1);
  EXPECT_EQ(s.screen.cursorColumn(), 81);
}

TEST(TextScreen, ScrollMovesTheTextAreaOnlyInTheCurrentColour) {
  Screen50 s;
  s.screen.writeBottomRow(1, "BOTTOM", 0x70);
  for (int r = 1; r <= 49; ++r) {
    s.screen.printItem("row " + std::to_string(r));
    if (r < 49) s.screen.endLine();
  }
  s.screen.setColour(15, 4);
  s.screen.endLine();  // on row 49: scrolls
  EXPECT_EQ(s.row(1), "row 2");
  EXPECT_EQ(s.row(48), "row 49");
  EXPECT_EQ(s.row(49), "");
  EXPECT_EQ(s.attr(49, 1), 0x4F);
  EXPECT_EQ(s.attr(49, 80), 0x4F);
  EXPECT_EQ(s.row(50), "BOTTOM");
  EXPECT_EQ(s.screen.cursorRow(), 49);
  s.screen.setColour(11, 0);
  s.screen.endLine();
  EXPECT_EQ(s.attr(49, 1), 0x0B);
  EXPECT_EQ(s.attr(48, 1), 0x4F);
}

TEST(TextScreen, ManyScrollsKeepRowsInOrder) {
  Screen50 s;
  for (int i = 0; i < 1000; ++i) {
    s.screen.printItem(std::to_string(i));
    s.screen.endLine();
  }
  EXPECT_EQ(s.row(1), "952");
  EXPECT_EQ(s.row(48), "999");
  EXPECT_EQ(s.row(49), "");
}

// Plain statements with their line ends, streaming through the bottom row while no frame is
// due, wait as bytes; whenever they reach the cells they must be exactly what printing every
// item in turn gives: the fit rule, items longer than a row, empty items, rows of exactly the
// width, every count of lines around the height of the text area, at each size.
TEST(TextScreen, StatementsKeptBackReachTheCellsAsIfPrintedItemByItem) {
  struct Size {
    int columns;
    int rows;
  };
  const Size sizes[] = {{80, 50}, {80, 25}, {40, 25}};
  const int counts[] = {1, 2, 23, 24, 25, 47, 48, 49, 50, 130};
  const std::string words[] = {"",
                               "a",
                               "kissa",
                               std::string(39, 'm'),
                               std::string(40, 'n'),
                               std::string(79, 'o'),
                               std::string(80, 'p'),
                               std::string(81, 'q'),
                               std::string(130, 'r'),
                               "viimeinen sana"};
  for (const Size& size : sizes) {
    for (const int count : counts) {
      for (const bool dueHalfWay : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << size.columns << "x" << size.rows << ", " << count << " statements"
                     << (dueHalfWay ? ", a frame half way" : ""));
        Screen printed;  // item by item
        Screen kept;     // kept back
        kept.rig.display.framesDue = false;
        std::uint32_t seed = static_cast<std::uint32_t>(count * 7919 + size.columns);
        for (Screen* s : {&printed, &kept}) {
          s->screen.setSize(size.columns, size.rows);
          s->screen.setColour(3, 1);
          s->screen.clear();
          s->screen.printItem("before");
        }
        for (int n = 0; n < count + size.rows; ++n) {
          // The first statements bring the cursor to the bottom row, where the rest stream.
          const auto [items, joined] = nextStatement(seed, words);
          if (dueHalfWay) kept.rig.display.framesDue = n == count / 2;
          printed.screen.printItems(items, joined, true, false);
          if (n % 2 == 0) {
            kept.screen.printItems(items, joined, true, true);
          } else {
            kept.screen.printItemsLine(items, joined + "\r\n", true);
          }
        }
        ASSERT_EQ(kept.screen.cursorRow(), printed.screen.cursorRow());
        ASSERT_EQ(kept.screen.cursorColumn(), printed.screen.cursorColumn());
        for (int r = 1; r <= size.rows; ++r) {
          for (int c = 1; c <= size.columns; ++c) {
            ASSERT_EQ(kept.screen.cells().at(r, c), printed.screen.cells().at(r, c))
                << "row " << r << " column " << c;
          }
        }
        // And a complete frame shows the same.
        kept.screen.present(true);
        printed.screen.present(true);
        for (int r = 1; r <= size.rows; ++r) {
          ASSERT_EQ(kept.rig.display.rowText(r), printed.rig.display.rowText(r)) << "row " << r;
        }
      }
    }
  }
}

TEST(TextScreen, ClearTakesTheCurrentBackgroundEverywhere) {
  Screen50 s;
  s.screen.printItem("text");
  s.screen.setColour(15, 4);
  s.screen.clear();
  for (int r : {1, 25, 49, 50}) {
    for (int c : {1, 80}) {
      EXPECT_EQ(s.screen.cells().at(r, c), (platform::Cell{0x20, 0x4F}));
    }
  }
  EXPECT_EQ(s.screen.cursorRow(), 1);
  EXPECT_EQ(s.screen.cursorColumn(), 1);
}

TEST(TextScreen, ColourRangesAndAttribute) {
  Screen50 s;
  EXPECT_EQ(handledError(s.trap, [&] { s.screen.setColour(32, 0); }), error::illegalFunctionCall);
  Screen50 t;
  EXPECT_EQ(handledError(t.trap, [&] { t.screen.setColour(7, 16); }), error::illegalFunctionCall);
  EXPECT_EQ(t.screen.attribute(), 0x07);
  Screen50 u;
  u.screen.setColour(20, 9);
  EXPECT_EQ(u.screen.attribute(), 0x94);  // blinking red on blue (background 9 shows as 1)
  u.screen.printItem("x");
  EXPECT_EQ(u.attr(1, 1), 0x94);
}

TEST(TextScreen, SizesPerDisplayClass) {
  struct Case {
    DisplayClass displayClass;
    int columns;
    int rows;
    bool accepted;
  };
  const Case cases[] = {
      {DisplayClass::vga, 80, 50, true},        {DisplayClass::vga, 40, 43, true},
      {DisplayClass::ega, 80, 43, true},        {DisplayClass::ega, 80, 50, false},
      {DisplayClass::ega200, 80, 43, false},    {DisplayClass::cga, 40, 25, true},
      {DisplayClass::cga, 80, 43, false},       {DisplayClass::monochrome, 40, 25, false},
      {DisplayClass::monochrome, 80, 25, true}, {DisplayClass::vga, 80, 30, false},
      {DisplayClass::vga, 60, 25, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << testing::PrintToString(c.displayClass) << " " << c.columns << "x" << c.rows);
    Screen s(c.displayClass);
    s.screen.printItem("kept");
    int columns = 0;
    int rows = 0;
    const int number = handledError(s.trap, [&] {
      s.screen.setSize(c.columns, c.rows);
      columns = s.screen.columns();
      rows = s.screen.rows();
    });
    EXPECT_EQ(number, c.accepted ? 0 : error::illegalFunctionCall);
    EXPECT_EQ(columns, c.accepted ? c.columns : 0);
    EXPECT_EQ(rows, c.accepted ? c.rows : 0);
  }
}

TEST(TextScreen, RefusedSizeKeepsContentsAndSameSizeDoesNothing) {
  Screen s(DisplayClass::ega);
  s.screen.printItem("hello");
  EXPECT_EQ(handledError(s.trap, [&] { s.screen.setSize(80, 50); }), error::illegalFunctionCall);
  EXPECT_EQ(s.row(1), "hello");
  EXPECT_EQ(s.rig.display.modeChanges(), 0);

  Screen50 t;
  t.screen.printItem("stay");
  const int changes = t.rig.display.modeChanges();
  t.screen.setSize(80, 50);
  EXPECT_EQ(t.row(1), "stay");
  EXPECT_EQ(t.screen.cursorColumn(), 5);
  EXPECT_EQ(t.rig.display.modeChanges(), changes);
}

TEST(TextScreen, SizeChangeClearsGreyAndBlanksTheBottomRowInTheCurrentColour) {
  Screen s;
  s.screen.setColour(15, 4);
  s.screen.setSize(80, 50);
  EXPECT_EQ(s.attr(1, 1), 0x07);
  EXPECT_EQ(s.attr(49, 80), 0x07);
  EXPECT_EQ(s.attr(50, 1), 0x4F);
  EXPECT_EQ(s.screen.attribute(), 0x4F);
}

TEST(TextScreen, TabStopsAndTabInTheLastColumn) {
  Screen50 s;
  s.screen.printItem("ab\tc");
  EXPECT_EQ(s.screen.cells().at(1, 9).character, 'c');
  s.screen.endLine();
  s.screen.printItem(std::string(79, '-'));
  s.screen.printItem("\t");
  EXPECT_EQ(s.screen.cursorRow(), 2);
  EXPECT_EQ(s.screen.cursorColumn(), 81);
  s.screen.writeChar('z');
  EXPECT_EQ(s.screen.cells().at(3, 1).character, 'z');
  s.screen.endLine();
  s.screen.printItem("12345678\t");  // at column 9 exactly: still at least one blank
  EXPECT_EQ(s.screen.cursorColumn(), 17);
}

TEST(TextScreen, ControlCharacters) {
  Screen50 s;
  s.screen.printItem(
      std::string("a\x08"
                  "b\x1b"
                  "c",
                  5));
  EXPECT_EQ(s.row(1),
            "a\x08"
            "b\x1b"
            "c");  // shown as glyphs
  s.screen.writeChar(7);
  EXPECT_EQ(s.rig.display.bells(), 1);
  EXPECT_EQ(s.screen.cursorColumn(), 6);
  s.screen.writeChar(29);
  s.screen.writeChar(29);
  EXPECT_EQ(s.screen.cursorColumn(), 4);
  s.screen.writeChar(31);
  s.screen.writeChar(31);
  s.screen.writeChar(30);
  EXPECT_EQ(s.screen.cursorRow(), 2);
  s.screen.writeChar(11);
  EXPECT_EQ(s.screen.cursorRow(), 1);
  EXPECT_EQ(s.screen.cursorColumn(), 1);
  s.screen.writeChar(29);  // row 1, column 1: stays
  EXPECT_EQ(s.screen.cursorColumn(), 1);
  s.screen.writeChar(30);
  EXPECT_EQ(s.screen.cursorRow(), 1);
  s.screen.endLine();
  s.screen.writeChar(29);  // column 1 of row 2 -> last column of row 1
  EXPECT_EQ(s.screen.cursorRow(), 1);
  EXPECT_EQ(s.screen.cursorColumn(), 80);
  s.screen.writeChar(28);  // last column -> column 1 of the next row
  EXPECT_EQ(s.screen.cursorRow(), 2);
  EXPECT_EQ(s.screen.cursorColumn(), 1);
  s.screen.writeChar(12);
  EXPECT_EQ(s.row(1), "");
  for (int i = 0; i < 60; ++i) s.screen.writeChar(31);
  EXPECT_EQ(s.screen.cursorRow(), 49);  // never into the bottom row
  for (int i = 0; i < 79; ++i) s.screen.writeChar(28);
  s.screen.writeChar(28);  // last column of the last text row: stays
  EXPECT_EQ(s.screen.cursorRow(), 49);
  EXPECT_EQ(s.screen.cursorColumn(), 80);
}

TEST(TextScreen, RedirectedOutputWritesBytesAndCountsColumns) {
  Screen s(DisplayClass::vga, true, /*outputIsConsole=*/false);
  s.screen.setSize(80, 50);
  s.screen.printItem("abc");
  s.screen.endLine();
  s.screen.printItem(std::string(75, '.'));
  s.screen.printItem("0123456789");  // does not fit into 5 columns: a line end first
  s.screen.printItem("x\ty\rz");
  s.screen.endLine();
  s.rig.streams.flush();
  EXPECT_EQ(s.rig.streams.output(),
            "abc\r\n" + std::string(75, '.') + "\r\n0123456789x\ty\r\nz\r\n");
  EXPECT_EQ(s.row(1), "");                    // the cells are not written
  s.screen.printItem(std::string(100, 'L'));  // no wrapping in the output
  EXPECT_EQ(s.screen.outputColumn(), 101);
  s.screen.printItem("n");
  s.rig.streams.flush();
  EXPECT_EQ(s.rig.streams.output().substr(s.rig.streams.output().size() - 3), "\r\nn");
}

// Redirected, a statement goes out as printing its items in turn would write them: the fit rule
// by their lengths alone, items longer than a row, empty items, statements that start part-way
// along a row, with and without their line end, and with the line end in the caller's bytes.
TEST(TextScreen, RedirectedStatementsGoOutAsIfPrintedItemByItem) {
  const std::string words[] = {"",
                               "a",
                               "kissa",
                               std::string(39, 'm'),
                               std::string(40, 'n'),
                               std::string(79, 'o'),
                               std::string(80, 'p'),
                               std::string(81, 'q'),
                               std::string(300, 'r'),
                               "viimeinen sana"};
  for (const int columns : {80, 40}) {
    SCOPED_TRACE(testing::Message() << columns << " columns");
    Screen printed(DisplayClass::vga, true, /*outputIsConsole=*/false);  // item by item
    Screen joined(DisplayClass::vga, true, /*outputIsConsole=*/false);   // as statements
    for (Screen* s : {&printed, &joined}) s->screen.setSize(columns, 25);
    std::uint32_t seed = 17u * static_cast<std::uint32_t>(columns);
    for (int n = 0; n < 2000; ++n) {
      const auto [items, bytes] = nextStatement(seed, words);
      const int way = static_cast<int>((seed >> 8) % 4);  // no line end, line end, with CR LF
      for (std::string_view item : items) printed.screen.printItem(item);
      if (way != 0) printed.screen.endLine();
      if (way == 0) joined.screen.printItems(items, bytes, false, true);
      if (way == 1) joined.screen.printItems(items, bytes, true, n % 2 == 0);
      if (way >= 2) joined.screen.printItemsLine(items, bytes + "\r\n", true);
      ASSERT_EQ(joined.screen.outputColumn(), printed.screen.outputColumn()) << "statement " << n;
    }
    printed.rig.streams.flush();
    joined.rig.streams.flush();
    EXPECT_TRUE(joined.rig.streams.output() == printed.rig.streams.output());
    EXPECT_GT(printed.rig.streams.output().size(), 100'000u);
  }
}

TEST(TextScreen, RestoreStartupClearsOnlyWhenTheSizeDiffers) {
  Screen s;
  s.screen.setSize(80, 50);
  s.screen.setSize(80, 25);
  s.screen.printItem("farewell");
  s.screen.restoreStartup();
  EXPECT_EQ(s.row(1), "farewell");

  Screen t;
  t.screen.setSize(80, 50);
  t.screen.printItem("message");
  t.screen.restoreStartup();
  EXPECT_EQ(t.screen.rows(), 25);
  EXPECT_EQ(t.row(1), "");
}

TEST(TextScreen, TakeoverMovesACursorOffTheBottomRow) {
  platform::DisplayState startup;
  startup.cursorRow = 25;
  startup.cursorColumn = 3;
  TestHost rig(DisplayClass::vga, true, true, startup);
  rig.display.setStartupText({"top row", "second"});
  runtime::ErrorTrap trap(rig.host);
  TextScreen screen(rig.host, trap);
  screen.printItem("Z");
  EXPECT_EQ(trimmedRow(screen.cells(), 1), "second");
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cells().at(24, 3).character, 'Z');
}

TEST(TextScreen, TakeoverOfAnUnknownModeSwitchesTo25Rows) {
  platform::DisplayState startup;
  startup.mode = platform::VideoMode::graphics;
  startup.columns = 40;
  startup.rows = 30;
  Screen s(DisplayClass::vga, true, true, startup);
  s.screen.printItem("x");
  EXPECT_EQ(s.screen.columns(), 40);
  EXPECT_EQ(s.screen.rows(), 25);
  EXPECT_EQ(s.rig.display.mode(), platform::VideoMode::colourText);
}

TEST(TextScreen, ConsoleOutputIsTeletypeAtTheCursor) {
  Screen50 s;
  s.screen.printItem("abc");
  s.screen.writeConsole("\r\nHit");
  EXPECT_EQ(s.row(2), "Hit");
  EXPECT_EQ(s.screen.cursorRow(), 2);
  EXPECT_EQ(s.screen.cursorColumn(), 4);
}

TEST(TextScreen, BottomRowWritesAndBlanks) {
  Screen50 s;
  s.screen.printItem("cursor");
  s.screen.writeBottomRow(9, "2", 0x07);
  s.screen.writeBottomRow(10, "     ", 0x70);
  EXPECT_EQ(s.screen.cells().at(50, 9).character, '2');
  EXPECT_EQ(s.attr(50, 10), 0x70);
  EXPECT_EQ(s.screen.cursorColumn(), 7);
  s.screen.setColour(7, 1);
  s.screen.writeBottomRow(1, "", 0);
  EXPECT_EQ(s.row(50), "");
  EXPECT_EQ(s.attr(50, 10), 0x17);
}

// The trap's key pause on the screen, the screen's routine of the exit list after it: the pause
// only while an error code is set (a fatal report), and only when neither stream is
// redirected; the screen is put back either way.
TEST(TextScreen, ShowsTheKeyPauseOnlyForAnErrorAtTheConsole) {
  struct Case {
    bool input;
    bool output;
    bool error;
    bool pause;
  };
  const Case cases[] = {{true, true, true, true},
                        {true, true, false, false},
                        {false, true, true, false},
                        {true, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.input << c.output << c.error);
    TestHost rig(DisplayClass::vga, c.input, c.output);
    runtime::ErrorTrap trap(rig.host);
    TextScreen screen(rig.host, trap);
    rig.keyboard.type("k");
    // No handler: the error gets the fatal report, which keeps the error code set.
    trap.run([&] {
      if (c.error) trap.raiseError(error::badFileName);
    });
    EXPECT_EQ(rig.keyboard.waits(), c.pause ? 1 : 0);
    // The pause waits on the keyboard, discarding what comes, before the key that answers it.
    const int steps = runtime::ErrorTrap::kKeyPauseMs / runtime::ErrorTrap::kKeyPauseStepMs;
    EXPECT_EQ(rig.keyboard.awaits(), c.pause ? steps : 0);
    EXPECT_EQ(rig.keyboard.lastAwaitMs(), c.pause ? runtime::ErrorTrap::kKeyPauseStepMs : 0);
    EXPECT_EQ(rig.keyboard.flushes(), c.pause ? steps : 0);
    EXPECT_EQ(rig.keyboard.waiting(), c.pause ? 0u : 1u);
    bool shown = false;
    for (int r = 1; r <= rig.display.rows(); ++r) {
      shown = shown || rig.display.rowText(r).starts_with("Hit any key to return to system");
    }
    EXPECT_EQ(shown, c.pause);
    EXPECT_TRUE(rig.display.finished());
    EXPECT_EQ(rig.keyboard.breakRestores(), 1);
  }
}

}  // namespace
