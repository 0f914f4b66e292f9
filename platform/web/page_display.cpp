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
  stride_ = std::max<std::uint32_t>(1, sinceFrame_ / kLooksAnInterval);
  sinceFrame_ = 0;
  unasked_ = 0;
  due_ = false;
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
  if (!complete && !streamingFrameDue()) return;
  send(cells, false);
  // A complete frame comes before a wait for a key: what streams next starts from asking the
  // clock every time again.
  if (complete) stride_ = 1;
}

bool PageDisplay::frameDue() const { return finished_ || streamingFrameDue(); }

bool PageDisplay::streamingFrameDue() const {
  if (sinceFrame_ < UINT32_MAX) ++sinceFrame_;
  if (due_) return true;  // (until the frame is made: the screen asks, then shows it)
  if (++unasked_ < stride_) return false;
  unasked_ = 0;
  due_ = pacer_.frameDue(clock_.now(), false);
  return due_;
}

void PageDisplay::bell() {
  if (!finished_) pacer_.ringBell();
}

void PageDisplay::finish(ScreenBuffer& cells) {
  if (finished_) return;
  send(cells, true);
  finished_ = true;
}

}  // namespace platform
