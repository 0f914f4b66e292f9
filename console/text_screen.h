#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/deferred_lines.h"
#include "console/redirected_output.h"
#include "platform/host.h"
#include "runtime/console_output.h"
#include "runtime/error_trap.h"

namespace console {

// The PC text screen: cells, cursor, current colour, a text area (rows 1 to rows - 1) that
// line ends move through and scroll, and a bottom row outside it.
//
// The cells live in a platform::ScreenBuffer that the display shows. When standard output
// was redirected at start, printed text goes there instead (line ends as CR LF) and the cells
// are left alone; sizes, clears and colours still act on the display. Refusals raise Illegal
// function call through the error trap. The screen registers the console's routine of the exit
// list (the screen put back, break handling restored) and is the trap's console output, where
// the trap's key pause after a failure is shown.
//
// Lines that stream through the bottom of the text area (a statement that fits on the row, at
// its first column, with its line end) are kept as bytes while the display would not show a
// frame anyway; they are put into the cells, exactly as if they had gone there one by one,
// before anything else touches the screen or looks at it, and before any frame.
class TextScreen : public runtime::ConsoleOutput {
 public:
  TextScreen(platform::Host& host, runtime::ErrorTrap& trap);
  TextScreen(const TextScreen&) = delete;
  TextScreen& operator=(const TextScreen&) = delete;

  void selectTextMode();
  void setSize(int columns, int rows);
  void clear();
  void setColour(int foreground, int background);
  // One print item at the cursor, after the fit rule.
  void printItem(std::string_view text);
  // A print statement of several items: the same as printItem() of each in turn, then
  // endLine() when `lineEnd` is set. `joined` is the items' bytes end to end (the caller often
  // has them already), which lets items without control characters go out in one piece;
  // `plain` says that the caller knows no item holds a byte below 32.
  void printItems(std::span<const std::string_view> items, std::string_view joined, bool lineEnd,
                  bool plain = false);
  // The same statement with its line end, where `line` is the items' bytes end to end followed
  // by CR LF: redirected output can then take a statement that fits on the row in one piece.
  void printItemsLine(std::span<const std::string_view> items, std::string_view line, bool plain);
  // Where printItemsLine() of a plain line of `length` bytes (its items end to end, then CR LF)
  // would hand it to redirected output as it is: room for it and `spare` bytes after it, for
  // the caller to make the line in and then hand over with commitLine(); nullptr where the
  // line takes another way (printItemsLine is the one then).
  char* lineRoom(std::size_t length, std::size_t spare, bool plain) {
    return plain && outputRedirected_ && takenOver_ && redirected_.column() == 1 &&
                   length - 2 <= static_cast<std::size_t>(columns_)
               ? redirected_.lineRoom(length + spare)
               : nullptr;
  }
  void commitLine(std::size_t length) { redirected_.commitLine(length); }
  void endLine();
  void restoreStartup();
  // One character by the character rules, without the fit rule.
  void writeChar(std::uint8_t character);
  void setCursorShape(platform::CursorShape shape);
  // Cells of the bottom row from `column`, in `attribute`; the cursor stays. With no text the
  // whole bottom row is blanked in the current attribute.
  void writeBottomRow(int column, std::string_view text, std::uint8_t attribute);

  // Console output of single bytes (teletype style at the cursor, or standard output).
  void writeConsole(std::string_view bytes) override;
  bool isScreen() const override { return true; }
  void showNow() override { present(true); }

  // Shows what changed; with `complete` a whole frame now (before any wait for a key).
  void present(bool complete);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int cursorRow() const { return cells_.cursorRow; }
  int cursorColumn() const { return cells_.cursorColumn; }
  std::uint8_t attribute() const { return attribute_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  bool outputRedirected() const { return outputRedirected_; }
  // Whether printed text goes where nobody can read it (standard output redirected to the null
  // device, once the screen is taken over): a caller may leave it unprinted.
  bool printsUnread() const {
    return outputRedirected_ && takenOver_ && host_.streams.outputDiscarded();
  }
  // The column count of redirected output (used for the fit rule there).
  int outputColumn() const { return redirected_.column(); }
  const platform::ScreenBuffer& cells() const {
    settle();
    return cells_;
  }

  // The last row of the text area.
  int textBottom() const { return rows_ - 1; }

 private:
  void takeOver();
  void ensureTakenOver() {
    if (!takenOver_) takeOver();
    settle();
  }
  // Puts the lines kept back into the cells.
  void settle() const {
    if (!deferred_.empty()) settleLines();
  }
  void settleLines() const;
  // Whether a statement at the cursor can be kept back: the cursor at the start of the text
  // area's bottom row, which scrolls as one ring.
  bool canDefer() const {
    return takenOver_ && cells_.cursorColumn == 1 && cells_.cursorRow == textBottom() &&
           cells_.ringRows() == textBottom() && textBottom() >= 2;
  }
  // Keeps back one row of text that a line end then scrolls up.
  void deferLine(std::string_view text);
  // Keeps back the rows of a plain statement printed from the cursor, with its line end.
  void deferStatement(std::span<const std::string_view> items, std::string_view joined);
  // The fit rule: whether an item of `length` printed at `column` is moved to the next row.
  bool movesToNextRow(int length, int column) const;
  // Cells of bytes without control characters at the cursor, all on the cursor's row.
  void putPlainCells(std::string_view text);
  void putChar(std::uint8_t character);
  void lineEnd();
  void scrollTextArea();
  void resetCells(int columns, int rows);
  void teletype(std::uint8_t byte);
  void ring();
  void exitRoutine();
  platform::Cell blank() const { return {0x20, attribute_}; }

  platform::Host& host_;
  runtime::ErrorTrap& trap_;
  platform::DisplayState startup_;
  // Mutable: looking at the cells puts the lines kept back into them first.
  mutable platform::ScreenBuffer cells_;
  platform::VideoMode mode_ = platform::VideoMode::colourText;
  int columns_ = 80;
  int rows_ = 25;
  int foreground_ = 7;
  int background_ = 0;
  std::uint8_t attribute_ = 0x07;
  bool outputRedirected_ = false;
  RedirectedOutput redirected_;
  bool takenOver_ = false;
  bool bottomRowInUse_ = false;
  // Mutable as the cells: looking at them settles the lines kept back.
  mutable DeferredLines deferred_;
};

}  // namespace console
