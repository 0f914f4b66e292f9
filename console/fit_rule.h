#pragma once

namespace console {

// The fit rule of a print item: whether an item of `length` characters printed at 1-based
// `column` on a row of `columns` starts on the next row instead. It does when it does not fit in
// the rest of the row, unless the row is still empty; 256 characters or more never fit, an
// empty item always does.
constexpr bool movesToNextRow(int length, int column, int columns) {
  return length != 0 && (length >= 256 || length > columns - (column - 1)) && column != 1;
}

}  // namespace console
