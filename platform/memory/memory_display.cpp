/*
 * Keeps a copy of what a console would show, so that tests can read it back. The copy begins with
 * the start-up text, is blanked by a mode change and takes over each presented frame. Screen rows
 * count from 1, while the stored text rows count from 0.
 */
#include "platform/memory/memory_display.h"

namespace platform {

MemoryDisplay::MemoryDisplay(DisplayClass displayClass, DisplayState startup)
    : class_(displayClass), startup_(startup), mode_(startup.mode) {
  shown_.reset(startup.columns, startup.rows, startup.rows - 1, Cell{});
  startupCells(shown_);
}

void MemoryDisplay::setStartupText(const std::vector<std::string>& rows, std::uint8_t attribute) {
  startupRows_ = rows;
  startupAttribute_ = attribute;
  startupCells(shown_);
}

// Clips the stored text to the grid: row 1 takes startupRows_[0], and what lies beyond the last
// row or column is dropped. Each cell is made a blank first, so short or missing rows show as
// spaces in the start-up attribute.
void MemoryDisplay::startupCells(ScreenBuffer& cells) const {
  std::vector<Cell> row(static_cast<std::size_t>(cells.columns()));
  for (int r = 1; r <= cells.rows(); ++r) {
    const auto ri = static_cast<std::size_t>(r - 1);
    for (std::size_t ci = 0; ci < row.size(); ++ci) {
      row[ci] = Cell{0x20, startupAttribute_};
      if (ri < startupRows_.size() && ci < startupRows_[ri].size()) {
        row[ci].character = static_cast<std::uint8_t>(startupRows_[ri][ci]);
      }
    }
    cells.put(r, 1, row.data(), cells.columns());
  }
}

void MemoryDisplay::setMode(VideoMode mode, int columns, int rows) {
  mode_ = mode;
  ++modeChanges_;
  shown_.reset(columns, rows, rows - 1, Cell{});
}

void MemoryDisplay::present(ScreenBuffer& cells, bool complete) {
  // A frame shows the whole grid, as the real displays do.
  if (shown_.columns() != cells.columns() || shown_.rows() != cells.rows()) {
    shown_.reset(cells.columns(), cells.rows(), cells.rows() - 1, Cell{});
  }
  for (int r = 1; r <= cells.rows(); ++r) shown_.put(r, 1, cells.row(r), cells.columns());
  shown_.cursorRow = cells.cursorRow;
  shown_.cursorColumn = cells.cursorColumn;
  shown_.cursorShape = cells.cursorShape;
  cells.clearDamage();
  if (complete) ++completeFrames_;
  // Called after the counting, so the callback sees this frame included.
  if (onPresent) onPresent(*this);
}

void MemoryDisplay::finish(ScreenBuffer& cells) {
  // The callback runs in here, before finished_ is set for this call.
  present(cells, true);
  finished_ = true;
}

std::string MemoryDisplay::rowText(int r) const {
  std::string text;
  const Cell* cells = shown_.row(r);
  for (int c = 0; c < shown_.columns(); ++c) text.push_back(static_cast<char>(cells[c].character));
  return text;
}

std::uint8_t MemoryDisplay::attributeAt(int r, int c) const { return shown_.at(r, c).attribute; }

}  // namespace platform
