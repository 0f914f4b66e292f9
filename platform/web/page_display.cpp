#include "platform/web/page_display.h"

#include <algorithm>
#include <cstring>

namespace platform {

PageDisplay::PageDisplay(PageScreen& screen, FrameClock& clock)
    : screen_(screen),
      clock_(clock),
      pacer_(FramePacer::kInterval + clock.resolution()),
      // Nothing is shown yet: the first frame has every row.
      shown_(static_cast<std::size_t>(columns_ * rows_), Cell{0x00, 0x00}) {}

void PageDisplay::setMode(VideoMode, int columns, int rows) {
  // The page takes the new size with the next frame, which has every row (a new size is
  // cleared: what it shows is the blank screen).
  columns_ = columns;
  rows_ = rows;
  shown_.assign(static_cast<std::size_t>(columns * rows), Cell{0x00, 0x00});
}

void PageDisplay::send(ScreenBuffer& cells, bool last) {
  PageFrame& frame = frame_;
  frame.columns = cells.columns();
  frame.rows = cells.rows();
  frame.changedRows.clear();
  frame.cells.clear();
  if (columns_ != frame.columns || rows_ != frame.rows) {
    columns_ = frame.columns;
    rows_ = frame.rows;
    shown_.assign(static_cast<std::size_t>(columns_ * rows_), Cell{0x00, 0x00});
  }
  const auto width = static_cast<std::size_t>(columns_);
  for (int r = 1; r <= rows_; ++r) {
    const Cell* row = cells.row(r);
    Cell* shown = &shown_[static_cast<std::size_t>(r - 1) * width];
    if (std::equal(row, row + width, shown)) continue;
    std::copy(row, row + width, shown);
    frame.changedRows.push_back(r - 1);
    for (std::size_t c = 0; c < width; ++c) {
      frame.cells.push_back(row[c].character);
      frame.cells.push_back(row[c].attribute);
    }
  }
  cells.clearDamage();
  frame.cursorRow = std::clamp(cells.cursorRow, 1, rows_) - 1;
  frame.cursorColumn = std::clamp(cells.cursorColumn, 1, columns_) - 1;
  frame.cursorShape = cells.cursorShape;
  frame.bell = pacer_.frameMade(clock_.now());
  frame.last = last;
  frame.itemLines = cells.itemLines;
  frame.itemAttribute = cells.itemAttribute;
  // A frame that changes nothing the page shows is not sent (a cursor in view may have moved).
  const bool cursorInView = cursorShown_ || frame.cursorShape != CursorShape::hidden;
  if (frame.changedRows.empty() && !frame.bell && !last && !cursorInView) return;
  cursorShown_ = frame.cursorShape != CursorShape::hidden;
  ++frames_;
  screen_.show(frame);
}

void PageDisplay::present(ScreenBuffer& cells, bool complete) {
  if (finished_) {
    cells.clearDamage();
    return;
  }
  if (!pacer_.frameDue(clock_.now(), complete)) return;
  send(cells, false);
}

bool PageDisplay::frameDue() const { return finished_ || pacer_.frameDue(clock_.now(), false); }

void PageDisplay::bell() {
  if (!finished_) pacer_.ringBell();
}

void PageDisplay::finish(ScreenBuffer& cells) {
  if (finished_) return;
  send(cells, true);
  finished_ = true;
}

}  // namespace platform
