/*
 * Draws the program's text screen into a region of the Windows console and keeps a copy of what it
 * wrote, so that a frame costs one write of the rectangle that changed. present() does the work:
 * it asks the pacer, takes the console's state on the first frame, fits the viewport, compares the
 * new cells with shown_, then places the cursor and rings a waiting bell. Resizes and mode changes
 * only set flags that the next frame acts on. finish() draws the last frame and hands the cursor
 * back; after it, present() draws nothing.
 */
#include "platform/windows/console_display.h"

#include <algorithm>

#include "platform/windows/wide_text.h"

namespace platform {

namespace {

constexpr WCHAR kUnknown = 0xFFFF;

// Masks the attribute to seven bits: 0x9E becomes 0x1E.
CHAR_INFO cellInfo(Cell cell) {
  CHAR_INFO info{};
  info.Char.UnicodeChar = glyphCharacter(cell.character);
  // The PC's colour bits are the console's; the blink bit would be a bright background there.
  info.Attributes = static_cast<WORD>(cell.attribute & 0x7F);
  return info;
}

bool same(const CHAR_INFO& a, const CHAR_INFO& b) {
  return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

CHAR_INFO unknownCell() {
  CHAR_INFO info{};
  info.Char.UnicodeChar = kUnknown;
  return info;
}

SHORT toShort(int value) { return static_cast<SHORT>(value); }

}  // namespace

ConsoleDisplay::ConsoleDisplay(HANDLE output, FrameClock& clock,
                               FramePacer::Clock::duration frameInterval)
    : output_(output), clock_(clock), pacer_(frameInterval + clock.resolution()) {}

// Covers an end without finish(). Before the first frame startupCursor_ holds only its default, so
// nothing is put back then.
ConsoleDisplay::~ConsoleDisplay() {
  if (started_ && !finished_) SetConsoleCursorInfo(output_, &startupCursor_);
}

void ConsoleDisplay::begin() {
  started_ = true;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(output_, &info)) {
    // Set once, here, and before takeWindowSize(), which measures from it; later resizes keep the
    // screen at this place.
    origin_ = {info.srWindow.Left, info.srWindow.Top};
    startupAttributes_ = info.wAttributes;
  }
  GetConsoleCursorInfo(output_, &startupCursor_);
  takeWindowSize();
}

void ConsoleDisplay::takeWindowSize() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  clearFirst_ = true;
  if (!GetConsoleScreenBufferInfo(output_, &info)) {
    windowRows_ = 25;
    windowColumns_ = 80;
    bufferRows_ = toShort(origin_.Y + 25);
    return;
  }
  bufferRows_ = info.dwSize.Y;
  // The window keeps its place in the buffer: what of it lies below and right of the origin.
  const int columns =
      std::min(info.srWindow.Right - info.srWindow.Left + 1, info.dwSize.X - origin_.X);
  const int rows =
      std::min(info.srWindow.Bottom - info.srWindow.Top + 1, info.dwSize.Y - origin_.Y);
  // A window of 20 rows at buffer row 280 of 300 that grows to 30 still gives min(30, 300 - 280) =
  // 20 rows. At least one row and column remain, so the viewport is never given an empty window.
  windowColumns_ = toShort(std::max(columns, 1));
  windowRows_ = toShort(std::max(rows, 1));
}

void ConsoleDisplay::clearWindow() {
  // Filled row by row, because one long fill would run on into buffer cells beside the window.
  for (SHORT r = 0; r < windowRows_; ++r) {
    const COORD start{origin_.X, toShort(origin_.Y + r)};
    DWORD written = 0;
    FillConsoleOutputCharacterW(output_, L' ', static_cast<DWORD>(windowColumns_), start, &written);
    FillConsoleOutputAttribute(output_, startupAttributes_, static_cast<DWORD>(windowColumns_),
                               start, &written);
  }
}

void ConsoleDisplay::setMode(VideoMode, int, int) { clearFirst_ = true; }

void ConsoleDisplay::resized() {
  resized_ = true;
  // Draws from the kept pointer, so the screen last given to present() must still exist when this
  // is called.
  if (started_ && !finished_ && lastScreen_ != nullptr) present(*lastScreen_, true);
}

void ConsoleDisplay::present(ScreenBuffer& cells, bool complete) {
  if (finished_) {
    cells.clearDamage();
    return;
  }
  const FramePacer::Clock::time_point now = clock_.now();
  if (!pacer_.frameDue(now, complete)) return;  // the frame waits; its damage stays
  if (!started_) begin();
  lastScreen_ = &cells;
  if (resized_) {
    resized_ = false;
    takeWindowSize();
  }
  if (cells.rows() != screenRows_ || cells.columns() != screenColumns_) {
    // A screen of another size is a new screen: its viewport starts again at the top.
    screenRows_ = cells.rows();
    screenColumns_ = cells.columns();
    view_ = {};
    clearFirst_ = true;
  }
  const Viewport view =
      Viewport::follow(view_, {screenRows_, screenColumns_}, {windowRows_, windowColumns_},
                       cells.cursorRow, cells.cursorColumn);
  // The copy in shown_ is laid out by the view's width, so a new size needs a fresh one. A view
  // that merely scrolled keeps it, and the comparison below finds the differences.
  if (view.rows != view_.rows || view.columns != view_.columns) clearFirst_ = true;
  view_ = view;
  const int rows = view_.rows;
  const int columns = view_.columns;

  if (clearFirst_) {
    clearFirst_ = false;
    clearWindow();
    // Unknown cells equal no glyph, so the whole view is written in this frame.
    shown_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns),
                  unknownCell());
    cursorKnown_ = false;
  }

  // The cells that differ from what the console shows, written as one rectangle.
  frame_.resize(shown_.size());
  // The bounds start inside out, and lastRow stays -1 if nothing differs. Changes at row 2, column
  // 5 and row 4, column 1 give rows 2 to 4 and columns 1 to 5.
  int firstRow = rows;
  int lastRow = -1;
  int firstColumn = columns;
  int lastColumn = -1;
  for (int r = 0; r < rows; ++r) {
    // The view's top and left count from 1; the added offset into the row counts from 0.
    const Cell* row = cells.row(view_.top + r) + (view_.left - 1);
    for (int c = 0; c < columns; ++c) {
      const std::size_t at = static_cast<std::size_t>(r * columns + c);
      frame_[at] = cellInfo(row[c]);
      if (same(frame_[at], shown_[at])) continue;
      firstRow = std::min(firstRow, r);
      lastRow = std::max(lastRow, r);
      firstColumn = std::min(firstColumn, c);
      lastColumn = std::max(lastColumn, c);
    }
  }
  if (lastRow >= 0) {
    SMALL_RECT region{toShort(origin_.X + firstColumn), toShort(origin_.Y + firstRow),
                      toShort(origin_.X + lastColumn), toShort(origin_.Y + lastRow)};
    WriteConsoleOutputW(output_, frame_.data(), COORD{toShort(columns), toShort(rows)},
                        COORD{toShort(firstColumn), toShort(firstRow)}, &region);
    // The frame holds the whole view, not just the rectangle, so it can become the new copy; the
    // old buffer is reused for the next frame.
    shown_.swap(frame_);
  }
  placeCursor(cells);
  cells.clearDamage();
  if (pacer_.frameMade(now)) ring();
}

void ConsoleDisplay::placeCursor(const ScreenBuffer& cells) {
  // In the deferred-wrap state the cursor shows in the last column.
  const int column = std::clamp(cells.cursorColumn, 1, screenColumns_);
  const bool visible =
      cells.cursorShape != CursorShape::hidden && view_.shows(cells.cursorRow, column);
  const DWORD size = cells.cursorShape == CursorShape::lowerHalf ? kHalfBlockSize : kUnderlineSize;
  if (visible) {
    // Screen positions count from 1 and the buffer's from 0: with the origin at row 100 and the
    // view's top at 1, cursor row 5 lands on 104.
    const COORD at{toShort(origin_.X + column - view_.left),
                   toShort(origin_.Y + cells.cursorRow - view_.top)};
    if (!cursorKnown_ || at.X != cursorAt_.X || at.Y != cursorAt_.Y) {
      SetConsoleCursorPosition(output_, at);
      cursorAt_ = at;
    }
  }
  // A size change while hidden is not sent by itself; showing the cursor again sends it.
  if (!cursorKnown_ || visible != cursorVisible_ || (visible && size != cursorSize_)) {
    // The size must be valid even for a hidden cursor.
    CONSOLE_CURSOR_INFO info{visible ? size : kUnderlineSize, visible ? TRUE : FALSE};
    SetConsoleCursorInfo(output_, &info);
    cursorVisible_ = visible;
    cursorSize_ = size;
  }
  cursorKnown_ = true;
}

void ConsoleDisplay::bell() {
  if (!finished_) pacer_.ringBell();
}

void ConsoleDisplay::ring() {
  DWORD mode = 0;
  // Without processed output the console would draw the bell character as a glyph instead of
  // sounding it.
  if (!GetConsoleMode(output_, &mode) || (mode & ENABLE_PROCESSED_OUTPUT) == 0) return;
  DWORD written = 0;
  WriteConsoleW(output_, L"\a", 1, &written, nullptr);
}

void ConsoleDisplay::finish(ScreenBuffer& cells) {
  if (finished_) return;
  if (!started_) {
    // Nothing was ever shown: the console is left as it was.
    finished_ = true;
    cells.clearDamage();
    return;
  }
  // Must come before finished_ is set, since present() would otherwise just drop the damage.
  present(cells, true);
  finished_ = true;
  SetConsoleCursorInfo(output_, &startupCursor_);
  const int last = lastUsedRow(view_, [&](int row, int column) { return cells.at(row, column); });
  // The shell goes on in the row after the last one used, which may need a new row below.
  if (origin_.Y + last < bufferRows_) {
    SetConsoleCursorPosition(output_, COORD{origin_.X, toShort(origin_.Y + last)});
    return;
  }
  // At the buffer's end the cursor goes on the last used row, and the line break scrolls the
  // buffer to make a new one.
  SetConsoleCursorPosition(output_, COORD{origin_.X, toShort(origin_.Y + last - 1)});
  DWORD mode = 0;
  if (GetConsoleMode(output_, &mode) && (mode & ENABLE_PROCESSED_OUTPUT) != 0) {
    DWORD written = 0;
    WriteConsoleW(output_, L"\r\n", 2, &written, nullptr);
  }
}

}  // namespace platform
