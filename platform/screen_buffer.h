#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// One character cell of the PC text screen: a code page 437 byte and its attribute
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
  std::uint8_t character = 0x20;
  std::uint8_t attribute = 0x07;
  friend bool operator==(Cell, Cell) = default;
};

enum class CursorShape { hidden, underline, lowerHalf };

// Sets n cells to `fill`.
void fillCells(Cell* cells, int n, Cell fill);
// Sets n cells to the bytes of `text`, all with one attribute.
void textCells(Cell* cells, const char* text, int n, std::uint8_t attribute);

// The cell grid of the text screen, with the cursor the display shows and whether anything
// changed since the display last took a frame (its damage; a frame shows the whole grid).
//
// Rows are 1-based. Rows 1 to ringRows() are kept as a ring, so scrolling them up by one
// costs one row of cells however tall the screen is.
class ScreenBuffer {
 public:
  ScreenBuffer() { reset(80, 25, 24, Cell{}); }

  // A new grid of columns x rows, all cells set to fill; rows 1 to ringRows form the ring.
  void reset(int columns, int rows, int ringRows, Cell fill);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int ringRows() const { return ringRows_; }

  Cell* row(int r) { return &cells_[storageIndex(r) * static_cast<std::size_t>(columns_)]; }
  const Cell* row(int r) const {
    return &cells_[storageIndex(r) * static_cast<std::size_t>(columns_)];
  }
  Cell at(int r, int c) const { return row(r)[c - 1]; }

  // Row r for writing: the grid counts as changed.
  Cell* change(int r) {
    damage();
    return row(r);
  }
  // Writes n cells starting at column c of row r (the caller keeps them on the row).
  void put(int r, int c, const Cell* cells, int n);
  void put(int r, int c, Cell cell) { put(r, c, &cell, 1); }
  // Sets n cells of row r from column c to fill.
  void fill(int r, int c, int n, Cell fill);
  void fillAll(Cell fill);

  // Rows top to bottom move up by one; row top's contents are lost, row bottom becomes fill.
  void scrollUp(int top, int bottom, Cell fill);
  // The ring moves up `times` rows at once, at least ringRows() of them: what it held is lost
  // and every row of it becomes fill, as after so many scrollUp(1, ringRows(), fill).
  void scrollRingAway(int times, Cell fill);

  // Whether anything changed since the display last took a frame.
  bool anyDamage() const { return anyDamage_; }
  void clearDamage() { anyDamage_ = false; }

  // The cursor the display shows: position (column may be columns + 1 in the deferred-wrap
  // state, shown in the last column) and shape (hidden outside the line editor).
  int cursorRow = 1;
  int cursorColumn = 1;
  CursorShape cursorShape = CursorShape::hidden;

  // The lines printed whole as one statement of items (the sentences) since the start, and
  // the attribute of the last of them: for a display that tells how many went by, which the
  // cells alone cannot (most scroll away between two frames).
  std::uint64_t itemLines = 0;
  std::uint8_t itemAttribute = 0x07;

 private:
  std::size_t storageIndex(int r) const {
    if (r > ringRows_) return static_cast<std::size_t>(r - 1);
    // ringStart_ and r - 1 are both below ringRows_: no division needed.
    const int index = ringStart_ + r - 1;
    return static_cast<std::size_t>(index >= ringRows_ ? index - ringRows_ : index);
  }
  void damage() { anyDamage_ = true; }

  int columns_ = 80;
  int rows_ = 25;
  int ringRows_ = 24;
  int ringStart_ = 0;
  bool anyDamage_ = false;
  std::vector<Cell> cells_;
};

}  // namespace platform
