// The in-memory display shows, after every frame, exactly the cells of the screen it was
// given, although a frame copies only the rows that changed.
#include "platform/memory/memory_display.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/screen_buffer.h"

namespace {

using platform::Cell;
using platform::MemoryDisplay;
using platform::ScreenBuffer;

// The rows of `cells` that the display does not show as they are: "row 7", one a line.
std::string differences(const MemoryDisplay& display, const ScreenBuffer& cells) {
  std::string found;
  if (display.rows() != cells.rows() || display.columns() != cells.columns()) return "size";
  for (int r = 1; r <= cells.rows(); ++r) {
    std::string text;
    bool attributes = true;
    for (int c = 1; c <= cells.columns(); ++c) {
      text.push_back(static_cast<char>(cells.at(r, c).character));
      attributes = attributes && display.attributeAt(r, c) == cells.at(r, c).attribute;
    }
    if (display.rowText(r) != text || !attributes) found += "row " + std::to_string(r) + "\n";
  }
  return found;
}

// Writes, fills, scrolls of the ring and of other ranges, and new sizes, with a frame taken
// at random moments (one frame in eight complete).
TEST(MemoryDisplay, EveryFrameShowsTheScreen) {
  std::mt19937 random(14);
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  auto anyCell = [&] {
    return Cell{static_cast<std::uint8_t>(pick(0, 255)), static_cast<std::uint8_t>(pick(0, 255))};
  };
  MemoryDisplay display;
  ScreenBuffer cells;
  cells.reset(80, 50, 49, Cell{});
  int frames = 0;
  int scrollFrames = 0;
  bool scrolled = false;
  for (int step = 0; step < 20000; ++step) {
    const int rows = cells.rows();
    const int columns = cells.columns();
    switch (pick(0, 9)) {
      case 0:
      case 1: {
        const int column = pick(1, columns);
        std::vector<Cell> run(static_cast<std::size_t>(pick(1, columns - column + 1)));
        for (Cell& cell : run) cell = anyCell();
        cells.put(pick(1, rows), column, run.data(), static_cast<int>(run.size()));
        break;
      }
      case 2: {
        const int column = pick(1, columns);
        cells.fill(pick(1, rows), column, pick(1, columns - column + 1), anyCell());
        break;
      }
      case 3:
        cells.scrollUp(1, cells.ringRows(), anyCell());
        scrolled = true;
        break;
      case 4: {
        const int top = pick(1, rows);
        cells.scrollUp(top, pick(top, rows), anyCell());
        break;
      }
      case 5:
        if (pick(0, 49) == 0) cells.fillAll(anyCell());
        if (pick(0, 199) == 0) {
          const int newRows = pick(0, 1) == 0 ? 25 : 50;
          cells.reset(pick(0, 1) == 0 ? 40 : 80, newRows, newRows - 1, anyCell());
        }
        break;
      default:
        display.present(cells, pick(0, 7) == 0);
        ++frames;
        if (scrolled) ++scrollFrames;
        scrolled = false;
        ASSERT_EQ(differences(display, cells), "") << "after frame " << frames;
        break;
    }
  }
  EXPECT_GT(frames, 1000);
  EXPECT_GT(scrollFrames, 500);
}

}  // namespace
