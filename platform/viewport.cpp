#include "platform/viewport.h"

#include <algorithm>

namespace platform {

namespace {

// One axis: where the part of `shown` cells out of `size` starts, keeping `cursor` in it and
// moving as little as possible from `start`.
int followAxis(int start, int size, int shown, int cursor) {
  if (shown >= size) return 1;
  cursor = std::clamp(cursor, 1, size);
  if (cursor < start) start = cursor;
  if (cursor > start + shown - 1) start = cursor - shown + 1;
  return std::clamp(start, 1, size - shown + 1);
}

}  // namespace

Viewport Viewport::follow(const Viewport& previous, Extent screen, Extent window, int cursorRow,
                          int cursorColumn) {
  Viewport next;
  next.rows = std::clamp(window.rows > 0 ? window.rows : screen.rows, 1, screen.rows);
  next.columns =
      std::clamp(window.columns > 0 ? window.columns : screen.columns, 1, screen.columns);
  next.cursorRow = std::clamp(cursorRow, 1, screen.rows);
  next.top = followAxis(previous.top, screen.rows, next.rows, next.cursorRow);
  // Sideways, a new row starts from as far left as keeps the cursor in view.
  const int left = next.cursorRow == previous.cursorRow ? previous.left : 1;
  next.left = followAxis(left, screen.columns, next.columns, cursorColumn);
  return next;
}

}  // namespace platform
