#include "platform/screen_buffer.h"

#include <algorithm>

namespace platform {

void ScreenBuffer::reset(int columns, int rows, int ringRows, Cell fill) {
  columns_ = columns;
  rows_ = rows;
  ringRows_ = std::clamp(ringRows, 1, rows);
  ringStart_ = 0;
  cells_.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), fill);
  damaged_.assign(static_cast<std::size_t>(rows), 1);
  anyDamage_ = true;
  pendingScrolls_ = 0;
  cursorRow = std::min(cursorRow, rows);
  cursorColumn = std::min(cursorColumn, columns + 1);
}

void ScreenBuffer::put(int r, int c, const Cell* cells, int n) {
  std::copy(cells, cells + n, row(r) + (c - 1));
  damage(r);
}

void ScreenBuffer::fill(int r, int c, int n, Cell fill) {
  std::fill(row(r) + (c - 1), row(r) + (c - 1) + n, fill);
  damage(r);
}

void ScreenBuffer::fillAll(Cell fill) {
  std::fill(cells_.begin(), cells_.end(), fill);
  std::fill(damaged_.begin(), damaged_.end(), 1);
  anyDamage_ = true;
}

void ScreenBuffer::scrollUp(int top, int bottom, Cell fill) {
  if (top == 1 && bottom == ringRows_) {
    ringStart_ = (ringStart_ + 1) % ringRows_;
    ++pendingScrolls_;
  } else {
    // Any other range: move the rows one by one (never on the program's hot path).
    for (int r = top; r < bottom; ++r) {
      std::copy(row(r + 1), row(r + 1) + columns_, row(r));
      damage(r);
    }
  }
  std::fill(row(bottom), row(bottom) + columns_, fill);
  damage(bottom);
}

void ScreenBuffer::clearDamage() {
  std::fill(damaged_.begin(), damaged_.end(), 0);
  pendingScrolls_ = 0;
  anyDamage_ = false;
}

}  // namespace platform
