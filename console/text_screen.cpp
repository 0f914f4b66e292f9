/*
 * Turns printed items, single characters and raw console bytes into changes of one grid of cells,
 * cells_, and hands that grid to the display through present(). When standard output is not the
 * console, printed text goes to redirected_ instead. Whole printed rows may be held in deferred_
 * while output streams through the bottom row, and they have to be settled into the grid before
 * anything else changes it. takeOver() first brings the startup screen to a usable text size, and
 * exitRoutine(), registered with the trap, puts the startup mode back.
 */
#include "console/text_screen.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "console/control_characters.h"
#include "console/fit_rule.h"
#include "runtime/message_table.h"

namespace console {

namespace {

using namespace control;

// Bytes that act instead of showing a glyph.
constexpr std::array<bool, 256> kControl = [] {
  std::array<bool, 256> table{};
  for (std::uint8_t c : {kBell, kTab, kLineFeed, kCursorHome, kClearScreen, kCarriageReturn,
                         kCursorRight, kCursorLeft, kCursorUp, kCursorDown}) {
    // A byte marked here needs a case in putChar(), or it is swallowed without effect. It must
    // also be below 32, because printItem() consults the table only when the text has such a byte.
    table[c] = true;
  }
  return table;
}();

bool isTextSize(int columns, int rows) {
  return (columns == 40 || columns == 80) && (rows == 25 || rows == 43 || rows == 50);
}

}  // namespace

TextScreen::TextScreen(platform::Host& host, runtime::ErrorTrap& trap)
    : host_(host), trap_(trap), startup_(host.display.startup()), redirected_(host.streams) {
  mode_ = startup_.mode;
  columns_ = startup_.columns;
  rows_ = startup_.rows;
  cells_.reset(columns_, rows_, rows_ - 1, platform::Cell{});
  host_.display.startupCells(cells_);
  cells_.cursorRow = startup_.cursorRow;
  cells_.cursorColumn = startup_.cursorColumn;
  cells_.cursorShape = platform::CursorShape::hidden;
  outputRedirected_ = !host_.streams.outputIsConsole();
  // The trap is given this pointer and a callback that captures it, so the screen must stay at the
  // same address while the trap can still use them.
  trap_.setConsole(this);
  trap_.onExit([this] { exitRoutine(); });
}

void TextScreen::takeOver() {
  takenOver_ = true;
  if (mode_ == platform::VideoMode::graphics || !isTextSize(columns_, rows_)) {
    // A width of 40 survives and any other becomes 80: a 132 x 25 screen turns into 80 x 25.
    const int columns = columns_ == 40 ? 40 : 80;
    mode_ = platform::VideoMode::colourText;
    host_.display.setMode(mode_, columns, 25);
    resetCells(columns, 25);
    return;
  }
  // The bottom row is kept out of the text area. With 25 rows and the cursor on row 25, the cursor
  // goes to row 24 and the text moves up one row to make room.
  if (cells_.cursorRow >= rows_) {
    cells_.cursorRow = rows_ - 1;
    scrollTextArea();
  }
}

// Changes the grid only; callers switch the display mode first so that both have the same size.
void TextScreen::resetCells(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  cells_.reset(columns, rows, rows - 1, platform::Cell{0x20, 0x07});
  cells_.fill(rows, 1, columns, blank());
  cells_.cursorRow = 1;
  cells_.cursorColumn = 1;
}

void TextScreen::selectTextMode() {
  ensureTakenOver();
  // In colour text mode already, the contents, colours and cursor stay as they are.
  if (mode_ == platform::VideoMode::colourText) return;
  mode_ = platform::VideoMode::colourText;
  host_.display.setMode(mode_, columns_, rows_);
  foreground_ = 7;
  background_ = 0;
  attribute_ = 0x07;
  cells_.fillAll(blank());
  cells_.cursorRow = 1;
  cells_.cursorColumn = 1;
}

void TextScreen::setSize(int columns, int rows) {
  ensureTakenOver();
  // The size in use returns before the display is checked, and the screen keeps its text.
  if (columns == columns_ && rows == rows_) return;
  const platform::DisplayClass display = host_.display.displayClass();
  bool accepted = columns == 80 || (columns == 40 && display != platform::DisplayClass::monochrome);
  if (rows == 25) {
    // every display
  } else if (rows == 43) {
    accepted = accepted &&
               (display == platform::DisplayClass::ega || display == platform::DisplayClass::vga);
  } else if (rows == 50) {
    accepted = accepted && display == platform::DisplayClass::vga;
  } else {
    accepted = false;
  }
  // This has to leave the function, since the mode switch below has no other guard. On an EGA, for
  // example, 80 x 43 passes and 80 x 50 ends here.
  if (!accepted) trap_.raiseError(runtime::error::illegalFunctionCall);
  host_.display.setMode(mode_, columns, rows);
  resetCells(columns, rows);
  if (!outputRedirected_) present(false);
}

void TextScreen::clear() {
  ensureTakenOver();
  cells_.fillAll(blank());
  cells_.cursorRow = 1;
  cells_.cursorColumn = 1;
  present(false);
}

void TextScreen::setColour(int foreground, int background) {
  ensureTakenOver();
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    trap_.raiseError(runtime::error::illegalFunctionCall);
  }
  foreground_ = foreground;
  background_ = background;
  // The background keeps three bits, so 8 to 15 give the same attribute as 0 to 7; a foreground
  // from 16 up sets the top bit. Foreground 20 on background 9 gives 0x10 + 0x04 + 0x80 = 0x94.
  attribute_ = static_cast<std::uint8_t>(((background & 7) << 4) | (foreground & 15) |
                                         (foreground >= 16 ? 0x80 : 0));
}

void TextScreen::printItem(std::string_view text) {
  ensureTakenOver();
  const auto length = static_cast<int>(text.size());
  if (length == 0) return;
  if (movesToNextRow(length, outputRedirected_ ? redirected_.column() : cells_.cursorColumn)) {
    endLine();
  }

  if (outputRedirected_) {
    redirected_.write(text);
    return;
  }
  // At column 78 of 80 there is room for 3 bytes. After a full row the column is 81 and the room
  // 0, so the item goes through putChar(), which wraps first.
  bool plain = length <= columns_ - (cells_.cursorColumn - 1);
  if (plain && anyByteBelow(text, 32)) {
    for (std::size_t i = 0; plain && i < text.size(); ++i) {
      plain = !kControl[static_cast<std::uint8_t>(text[i])];
    }
  }
  if (plain) {
    putPlainCells(text);  // the whole item fits in the rest of the row
    return;
  }
  for (char c : text) putChar(static_cast<std::uint8_t>(c));
}

void TextScreen::printItems(std::span<const std::string_view> items, std::string_view joined,
                            bool lineEnd, bool plain) {
  if (!takenOver_) takeOver();
  if (!outputRedirected_ && plain && lineEnd && canDefer()) {
    // Streaming through the bottom row: the statement's rows wait for the next frame.
    deferStatement(items, joined);
    present(false);
    return;
  }
  // From here on the grid is changed directly, so held rows must go in first or they would land
  // after newer text.
  settle();
  if (!outputRedirected_ && plain && cells_.cursorColumn == 1 &&
      joined.size() <= static_cast<std::size_t>(columns_)) {
    // On the screen, a statement that fits on the row from its first column: the items' cells
    // are the joined bytes.
    putPlainCells(joined);
    if (lineEnd) endLine();
    return;
  }
  // Redirected bytes up to CR can change the column by something other than their length, so the
  // fit rule needs the real column before each item.
  if (!outputRedirected_ || (!plain && anyByteBelow(joined, kCarriageReturn + 1))) {
    for (std::string_view item : items) printItem(item);
    if (lineEnd) endLine();
    return;
  }
  // Redirected, and no item changes the column count other than by its length.
  redirected_.writeStatement(items, joined, columns_, lineEnd);
}

void TextScreen::printItemsLine(std::span<const std::string_view> items, std::string_view line,
                                bool plain) {
  // The line must end with its two-byte line end; a shorter one would make this size wrap around.
  const std::string_view joined = line.substr(0, line.size() - 2);
  ++cells_.itemLines;
  cells_.itemAttribute = attribute_;
  if (plain && joined.size() <= static_cast<std::size_t>(columns_)) {
    // A statement that fits on the row from its first column: as it is.
    if (outputRedirected_ && takenOver_ && redirected_.column() == 1) {
      // The line starts and ends at the first column, so the column count needs no update.
      redirected_.writeLine(line);
      return;
    }
    if (!outputRedirected_ && canDefer()) {
      deferLine(joined);  // streaming through the bottom row
      present(false);
      return;
    }
  }
  printItems(items, joined, true, plain);
}

bool TextScreen::movesToNextRow(int length, int column) const {
  return console::movesToNextRow(length, column, columns_);
}

void TextScreen::deferLine(std::string_view text) {
  if (deferred_.keep(text, columns_, textBottom())) settleLines();
}

void TextScreen::deferStatement(std::span<const std::string_view> items, std::string_view joined) {
  // The rows the statement fills from the first column, as printItem() of each item would make
  // them: an item that does not fit in the rest of a row starts the next one, and one longer
  // than a row runs on over the rows at the last column.
  if (joined.size() <= static_cast<std::size_t>(columns_)) {
    deferLine(joined);  // every item fits in the rest of the one row
    return;
  }
  std::size_t rowStart = 0;
  std::size_t at = 0;
  int column = 1;
  for (std::string_view item : items) {
    const auto length = static_cast<int>(item.size());
    if (length == 0) continue;
    if (movesToNextRow(length, column)) {
      deferLine(joined.substr(rowStart, at - rowStart));
      rowStart = at;
      column = 1;
    }
    if (length <= columns_ - (column - 1)) {
      at += item.size();
      column += length;
      continue;
    }
    // An item arriving here at column 11 of 80 puts 70 bytes on this row and the rest on the next
    // ones. The test comes before each byte, so an exactly full row is not followed by an empty
    // one.
    for (int i = 0; i < length; ++i) {
      if (column > columns_) {
        deferLine(joined.substr(rowStart, at - rowStart));
        rowStart = at;
        column = 1;
      }
      ++at;
      ++column;
    }
  }
  deferLine(joined.substr(rowStart, at - rowStart));
}

// Rows are held without an attribute and take the one in force now, so they have to be settled
// before attribute_ changes.
void TextScreen::settleLines() const {
  deferred_.settle(cells_, columns_, textBottom(), attribute_, blank());
}

// The text must hold no control bytes and fit in the rest of the row. A full row of 80 leaves the
// column at 81; the wrap waits for the next glyph, so a line end that follows moves down just one
// row.
void TextScreen::putPlainCells(std::string_view text) {
  platform::Cell* cell = cells_.change(cells_.cursorRow) + (cells_.cursorColumn - 1);
  platform::textCells(cell, text.data(), static_cast<int>(text.size()), attribute_);
  cells_.cursorColumn += static_cast<int>(text.size());
}

void TextScreen::endLine() {
  ensureTakenOver();
  if (outputRedirected_) {
    redirected_.lineEnd();
    return;
  }
  lineEnd();
  present(false);
}

void TextScreen::writeChar(std::uint8_t character) {
  ensureTakenOver();
  if (outputRedirected_) {
    const char byte = static_cast<char>(character);
    redirected_.write(std::string_view(&byte, 1));
    return;
  }
  putChar(character);
  present(false);
}

void TextScreen::putChar(std::uint8_t character) {
  int& row = cells_.cursorRow;
  int& column = cells_.cursorColumn;
  if (!kControl[character]) {
    if (column > columns_) lineEnd();
    cells_.put(row, column, platform::Cell{character, attribute_});
    ++column;
    return;
  }
  switch (character) {
    case kBell:
      ring();
      break;
    case kTab:
      // Writes at least one blank and stops at the row's end, so a tab does not spill over. From
      // past the last column, the first blank wraps and the tab runs on in the new row.
      do {
        putChar(0x20);
      } while ((column - 1) % kTabWidth != 0 && column <= columns_);
      break;
    // Either byte ends the line by itself, so CR LF inside an item moves down two rows; teletype()
    // treats the two separately.
    case kLineFeed:
    case kCarriageReturn:
      lineEnd();
      break;
    case kCursorHome:
      row = 1;
      column = 1;
      break;
    case kClearScreen:
      cells_.fillAll(blank());
      row = 1;
      column = 1;
      break;
    case kCursorRight:
      if (column < columns_) {
        // Past the last column the cursor goes to the next row, but at the end of the text area it
        // stays put: cursor movement does not scroll.
        ++column;
      } else if (row < textBottom()) {
        ++row;
        column = 1;
      }
      break;
    case kCursorLeft:
      if (column > 1) {
        --column;
      } else if (row > 1) {
        --row;
        column = columns_;
      }
      break;
    case kCursorUp:
      if (row > 1) --row;
      break;
    case kCursorDown:
      if (row < textBottom()) ++row;
      break;
    default:
      break;
  }
}

// At the bottom of the text area the text scrolls and the cursor row stays. With the cursor below
// that area, only the column changes.
void TextScreen::lineEnd() {
  cells_.cursorColumn = 1;
  if (cells_.cursorRow == textBottom()) {
    scrollTextArea();
  } else if (cells_.cursorRow < textBottom()) {
    ++cells_.cursorRow;
  }
}

void TextScreen::scrollTextArea() { cells_.scrollUp(1, textBottom(), blank()); }

void TextScreen::restoreStartup() {
  settle();
  // An unchanged mode and size leave the program's last text on the screen; otherwise the grid
  // starts afresh.
  if (mode_ != startup_.mode || columns_ != startup_.columns || rows_ != startup_.rows) {
    mode_ = startup_.mode;
    host_.display.setMode(mode_, startup_.columns, startup_.rows);
    resetCells(startup_.columns, startup_.rows);
  }
}

void TextScreen::setCursorShape(platform::CursorShape shape) {
  settle();
  cells_.cursorShape = shape;
}

// Text beyond the last column is cut off, and the cursor does not move. Empty text clears the
// whole row, whatever the column and attribute.
void TextScreen::writeBottomRow(int column, std::string_view text, std::uint8_t attribute) {
  ensureTakenOver();
  if (text.empty()) {
    cells_.fill(rows_, 1, columns_, blank());
    bottomRowInUse_ = false;
    return;
  }
  for (std::size_t i = 0; i < text.size() && column + static_cast<int>(i) <= columns_; ++i) {
    cells_.put(rows_, column + static_cast<int>(i),
               platform::Cell{static_cast<std::uint8_t>(text[i]), attribute});
  }
  bottomRowInUse_ = true;
}

void TextScreen::writeConsole(std::string_view bytes) {
  if (outputRedirected_) {
    // These bytes bypass redirected_, so its column count does not see them.
    host_.streams.write(bytes);
    return;
  }
  settle();
  for (char c : bytes) teletype(static_cast<std::uint8_t>(c));
  present(false);
}

void TextScreen::teletype(std::uint8_t byte) {
  int& row = cells_.cursorRow;
  int& column = cells_.cursorColumn;
  auto nextRow = [&] {
    if (row < rows_) {
      ++row;
    } else {
      // Unlike lineEnd(), this scrolls the bottom row along with the rest.
      cells_.scrollUp(1, rows_, blank());
    }
  };
  switch (byte) {
    case kBell:
      ring();
      return;
    case kBackspace:
      if (column > 1) --column;
      return;
    case kLineFeed:
      nextRow();
      return;
    case kCarriageReturn:
      column = 1;
      return;
    default:
      break;
  }
  if (column > columns_) {
    column = 1;
    nextRow();
  }
  // Only the character is replaced; the cell keeps the attribute it had.
  platform::Cell cell = cells_.at(row, column);
  cell.character = byte;
  cells_.put(row, column, cell);
  ++column;
}

void TextScreen::ring() {
  // The bell goes with the frame that shows what was written before it; the display paces
  // that frame as any other (a bell in every line shown must not cost a frame each).
  host_.display.bell();
  host_.display.present(cells_, false);
}

void TextScreen::present(bool complete) {
  // A complete frame comes before every wait for a key: redirected output is flushed with it,
  // so that whoever reads it sees the question being asked.
  if (complete) host_.streams.flush();
  if (!deferred_.empty()) {
    // Until a frame is due the rows stay held, so a fast stream of lines does not cost a frame for
    // each.
    if (!complete && !host_.display.frameDue()) return;
    settleLines();
  }
  if (complete || cells_.anyDamage()) host_.display.present(cells_, complete);
}

void TextScreen::exitRoutine() {
  host_.streams.flush();
  // The bottom row is cleared while rows_ still has the program's size; restoreStartup() may
  // change it. finish() comes after both so that it gets the final grid.
  if (bottomRowInUse_) writeBottomRow(1, {}, attribute_);
  restoreStartup();
  host_.keyboard.restoreBreakChecking();
  host_.display.finish(cells_);
  host_.streams.flush();
}

}  // namespace console
