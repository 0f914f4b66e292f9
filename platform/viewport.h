#pragma once

namespace platform {

// A size in character cells.
struct Extent {
  int rows = 0;
  int columns = 0;
  friend bool operator==(Extent, Extent) = default;
};

// The part of the PC screen that a host window shows when the window is smaller than the
// screen: `rows` x `columns` cells from the screen's cell (top, left), all 1-based. A window
// at least as large as the screen shows the whole screen from (1, 1).
//
// The part shown follows the cursor up, down and sideways. While the cursor stays on its row
// the part moves only when the cursor would leave it, and then only as far as brings the
// cursor back into view: whatever was just typed next to the cursor stays in sight while the
// rest holds still. On a row of its own the cursor is shown with as much of the row left of it
// as the window holds (a prompt before the answer, text written up to the cursor); up and down
// the part moves only as far as keeps the cursor's row in view.
// Pure: the host passes its window size in and draws the part itself.
struct Viewport {
  int top = 1;
  int left = 1;
  int rows = 0;
  int columns = 0;
  int cursorRow = 0;  // the row of the cursor the part was chosen for (0: none yet)

  // The part of `screen` shown in `window` (a side of 0 is not known, taken as the screen's)
  // with the cursor at (cursorRow, cursorColumn) in view, moved as little as possible from
  // `previous`. A cursor column of columns + 1 (the deferred wrap) counts as the last column.
  static Viewport follow(const Viewport& previous, Extent screen, Extent window, int cursorRow,
                         int cursorColumn);

  // Whether screen cell (row, column) is in the part shown.
  bool shows(int row, int column) const {
    return row >= top && row < top + rows && column >= left && column < left + columns;
  }

  friend bool operator==(const Viewport&, const Viewport&) = default;
};

// The last row of the part `view` shows (1-based within it) with anything to see on it, or 0:
// a cell shows nothing when it holds a blank, NUL or 255 on a black background.
// `cellAt(row, column)` gives the screen's cell (1-based), with its character and attribute.
template <class CellAt>
int lastUsedRow(const Viewport& view, CellAt cellAt) {
  for (int r = view.rows; r >= 1; --r) {
    for (int c = 0; c < view.columns; ++c) {
      const auto cell = cellAt(view.top + r - 1, view.left + c);
      const bool blank = cell.character == 0x20 || cell.character == 0x00 || cell.character == 0xFF;
      if (!blank || (cell.attribute & 0x70) != 0) return r;
    }
  }
  return 0;
}

}  // namespace platform
