// The screen's cell grid against a plain model of it (a vector of rows, scrolled by copying):
// the ring and the other scrolls, writes, fills and new sizes keep the same cells, the grid
// counts as changed after each of them, and the in-memory display shows it after a frame.
#include "platform/screen_buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/memory/memory_display.h"

namespace {

using platform::Cell;
using platform::MemoryDisplay;
using platform::ScreenBuffer;

using Rows = std::vector<std::vector<Cell>>;

// The rows where `cells` differs from the model: "row 7", one a line.
std::string differences(const ScreenBuffer& cells, const Rows& model) {
  // A differing size is reported at once, since the loops below index the model by the grid's own
  // row and column numbers.
  if (static_cast<std::size_t>(cells.rows()) != model.size()) return "size";
  std::string found;
  for (int r = 1; r <= cells.rows(); ++r) {
    const std::vector<Cell>& row = model[static_cast<std::size_t>(r - 1)];
    if (static_cast<std::size_t>(cells.columns()) != row.size()) return "size";
    for (int c = 1; c <= cells.columns(); ++c) {
      if (cells.at(r, c) == row[static_cast<std::size_t>(c - 1)]) continue;
      found += "row " + std::to_string(r) + "\n";
      // One differing cell is enough to name the row, so a row is listed once however many cells
      // differ.
      break;
    }
  }
  return found;
}

// The same for what the display shows.
std::string shownDifferences(const MemoryDisplay& display, const Rows& model) {
  if (static_cast<std::size_t>(display.rows()) != model.size()) return "size";
  std::string found;
  for (int r = 1; r <= display.rows(); ++r) {
    const std::vector<Cell>& row = model[static_cast<std::size_t>(r - 1)];
    std::string text;
    bool attributes = true;
    for (int c = 1; c <= display.columns(); ++c) {
      text.push_back(static_cast<char>(row[static_cast<std::size_t>(c - 1)].character));
      attributes =
          attributes && display.attributeAt(r, c) == row[static_cast<std::size_t>(c - 1)].attribute;
    }
    if (display.rowText(r) != text || !attributes) found += "row " + std::to_string(r) + "\n";
  }
  return found;
}

// Moves rows `top` + 1 to `bottom` up by one and fills row `bottom`. Both are 1-based and
// inclusive: with 2 and 4, row 3 goes to row 2, row 4 to row 3, and row 4 is filled. Going upwards
// through the numbers reads each row before it is overwritten.
void scrollModel(Rows& model, int top, int bottom, Cell fill) {
  for (int r = top; r < bottom; ++r) {
    model[static_cast<std::size_t>(r - 1)] = model[static_cast<std::size_t>(r)];
  }
  // With `top` equal to `bottom` the loop copies nothing and the one row is just filled. Row 1 can
  // give the width because all rows of the model are equally long.
  model[static_cast<std::size_t>(bottom - 1)].assign(model[0].size(), fill);
}

// Writes, fills, scrolls of the ring and of other ranges, the ring scrolled away and new sizes,
// with a frame taken at random moments (one frame in eight complete).
TEST(ScreenBuffer, KeepsTheCellsOfAPlainGridAndEveryFrameShowsThem) {
  // The fixed seed makes a failure repeat with the same step and frame numbers.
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
  Rows model(50, std::vector<Cell>(80, Cell{}));
  int frames = 0;
  int scrollFrames = 0;
  bool scrolled = false;
  for (int step = 0; step < 20000; ++step) {
    const int rows = cells.rows();
    const int columns = cells.columns();
    // Steps count as a change unless their case says otherwise; the check after the switch depends
    // on it.
    bool changed = true;
    switch (pick(0, 9)) {
      case 0:
      case 1: {
        const int row = pick(1, rows);
        const int column = pick(1, columns);
        // The run ends within the row: from column 78 of 80 it has 1 to 3 cells.
        std::vector<Cell> run(static_cast<std::size_t>(pick(1, columns - column + 1)));
        for (Cell& cell : run) cell = anyCell();
        cells.put(row, column, run.data(), static_cast<int>(run.size()));
        std::copy(run.begin(), run.end(),
                  model[static_cast<std::size_t>(row - 1)].begin() + (column - 1));
        break;
      }
      case 2: {
        const int row = pick(1, rows);
        const int column = pick(1, columns);
        const int n = pick(1, columns - column + 1);
        const Cell fill = anyCell();
        cells.fill(row, column, n, fill);
        std::fill_n(model[static_cast<std::size_t>(row - 1)].begin() + (column - 1), n, fill);
        break;
      }
      case 3: {
        const Cell fill = anyCell();
        // The ring is one row shorter than the screen, so this scroll leaves the last row alone.
        cells.scrollUp(1, cells.ringRows(), fill);
        scrollModel(model, 1, cells.ringRows(), fill);
        scrolled = true;
        break;
      }
      case 4: {
        const int top = pick(1, rows);
        // Never above `top`, so the range holds at least one row; it may also take in the last
        // row, outside the ring.
        const int bottom = pick(top, rows);
        const Cell fill = anyCell();
        cells.scrollUp(top, bottom, fill);
        scrollModel(model, top, bottom, fill);
        break;
      }
      case 5:
        // Each of the three rare operations is drawn separately, so one step may do none of them
        // or several in turn.
        changed = false;
        if (pick(0, 49) == 0) {
          const Cell fill = anyCell();
          cells.fillAll(fill);
          for (auto& row : model) row.assign(row.size(), fill);
          changed = true;
        }
        if (pick(0, 99) == 0) {
          const Cell fill = anyCell();
          // At least as many scrolls as the ring has rows, 49 to 147 for a ring of 49, so nothing
          // of the old text is left in it and the model needs only a fill, whatever the count.
          const int times = pick(cells.ringRows(), 3 * cells.ringRows());
          cells.scrollRingAway(times, fill);
          for (int r = 1; r <= cells.ringRows(); ++r) {
            model[static_cast<std::size_t>(r - 1)].assign(model[0].size(), fill);
          }
          changed = true;
        }
        if (pick(0, 199) == 0) {
          const int newRows = pick(0, 1) == 0 ? 25 : 50;
          const int newColumns = pick(0, 1) == 0 ? 40 : 80;
          const Cell fill = anyCell();
          cells.reset(newColumns, newRows, newRows - 1, fill);
          model.assign(static_cast<std::size_t>(newRows),
                       std::vector<Cell>(static_cast<std::size_t>(newColumns), fill));
          changed = true;
        }
        break;
      default:
        display.present(cells, pick(0, 7) == 0);
        ++frames;
        if (scrolled) ++scrollFrames;
        scrolled = false;
        // A frame uses up the damage, otherwise the check after later steps would pass on old
        // damage.
        EXPECT_FALSE(cells.anyDamage());
        ASSERT_EQ(shownDifferences(display, model), "") << "after frame " << frames;
        changed = false;
        break;
    }
    // The grid is compared after every step, frame or not, which tells a wrong grid from a wrong
    // display.
    ASSERT_EQ(differences(cells, model), "") << "after step " << step;
    // Nothing is asserted for an unchanged step, as damage from earlier steps may still await a
    // frame.
    if (changed) {
      ASSERT_TRUE(cells.anyDamage()) << "after step " << step;
    }
  }
  // Four of the ten draws take a frame, about 8000 in all, and roughly one in five of those
  // follows a ring scroll; the limits lie well below that.
  EXPECT_GT(frames, 1000);
  EXPECT_GT(scrollFrames, 500);
}

}  // namespace
