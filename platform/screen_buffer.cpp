#include "platform/screen_buffer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform {

static_assert(sizeof(Cell) == 2);

// Cells go four at a time as one 64-bit word where the byte order allows: a row is filled and
// written on every line of the text area.
constexpr bool kWordCells = std::endian::native == std::endian::little;

void fillCells(Cell* cells, int n, Cell fill) {
  int i = 0;
  if constexpr (kWordCells) {
    const std::uint64_t one = fill.character | (std::uint64_t{fill.attribute} << 8);
    const std::uint64_t four = one * 0x0001000100010001u;
    for (; i + 4 <= n; i += 4) std::memcpy(static_cast<void*>(cells + i), &four, sizeof four);
  }
  for (; i < n; ++i) cells[i] = fill;
}

void textCells(Cell* cells, const char* text, int n, std::uint8_t attribute) {
  int i = 0;
  if constexpr (kWordCells) {
    const std::uint64_t attributes = std::uint64_t{attribute} * 0x0100010001000100u;
    for (; i + 4 <= n; i += 4) {
      std::uint32_t bytes = 0;
      std::memcpy(&bytes, text + i, sizeof bytes);
      // The four bytes spread to the low byte of each 16-bit cell.
      std::uint64_t word = bytes;
      word = (word | (word << 16)) & 0x0000FFFF0000FFFFu;
      word = (word | (word << 8)) & 0x00FF00FF00FF00FFu;
      word |= attributes;
      std::memcpy(static_cast<void*>(cells + i), &word, sizeof word);
    }
  }
  for (; i < n; ++i) cells[i] = Cell{static_cast<std::uint8_t>(text[i]), attribute};
}

void ScreenBuffer::reset(int columns, int rows, int ringRows, Cell fill) {
  columns_ = columns;
  rows_ = rows;
  ringRows_ = std::clamp(ringRows, 1, rows);
  ringStart_ = 0;
  cells_.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), fill);
  anyDamage_ = true;
  cursorRow = std::min(cursorRow, rows);
  cursorColumn = std::min(cursorColumn, columns + 1);
}

void ScreenBuffer::put(int r, int c, const Cell* cells, int n) {
  std::copy(cells, cells + n, row(r) + (c - 1));
  damage();
}

void ScreenBuffer::fill(int r, int c, int n, Cell fill) {
  fillCells(row(r) + (c - 1), n, fill);
  damage();
}

void ScreenBuffer::fillAll(Cell fill) {
  std::fill(cells_.begin(), cells_.end(), fill);
  damage();
}

void ScreenBuffer::scrollUp(int top, int bottom, Cell fill) {
  if (top == 1 && bottom == ringRows_) {
    if (++ringStart_ == ringRows_) ringStart_ = 0;
  } else {
    // Any other range: move the rows one by one (never on the program's hot path).
    for (int r = top; r < bottom; ++r) std::copy(row(r + 1), row(r + 1) + columns_, row(r));
  }
  fillCells(row(bottom), columns_, fill);
  damage();
}

void ScreenBuffer::scrollRingAway(int times, Cell fill) {
  ringStart_ = (ringStart_ + times % ringRows_) % ringRows_;
  for (int r = 1; r <= ringRows_; ++r) fillCells(row(r), columns_, fill);
  damage();
}

}  // namespace platform
