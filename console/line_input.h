#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/line_editor.h"
#include "console/text_screen.h"
#include "platform/host.h"
#include "runtime/error_trap.h"
#include "runtime/item_scanner.h"

namespace console {

// The kinds of item a keyboard entry converts: the run-time's (a string, or a number in single
// precision).
using runtime::ItemKind;

// What a keyboard entry asks for.
struct EntryRequest {
  std::string prompt;               // written unchanged; may be empty
  bool noQuestionMark = false;      // when false, "? " follows the prompt
  bool stayOnLine = false;          // when false, a line end follows the accepted line
  std::vector<ItemKind> itemKinds;  // at least one
};

// One converted item: a string item's text or a single-precision item's value.
using EntryValue = std::variant<std::string, float>;

// The keyboard side of the console: the prompted keyboard entry with its line editor, and the
// key poll.
//
// The editor echoes on the TextScreen at its cursor, in the current colour. Keys come from the
// host's keyboard, or byte by byte from standard input when that is redirected. A typed line
// that does not convert is refused with "Redo from start" and asked again, so readEntry only
// returns converted values. Ctrl-C and Ctrl-Break while a line is typed end the program through
// ErrorTrap::breakStop; redirected input that ends before Enter raises Input past end of file.
class LineInput {
 public:
  // How long awaitKey() waits at most.
  static constexpr int kAwaitKeyMs = 50;

  LineInput(platform::Host& host, TextScreen& screen, runtime::ErrorTrap& trap);
  LineInput(const LineInput&) = delete;
  LineInput& operator=(const LineInput&) = delete;

  // The whole dialogue; returns one value per item kind of the request, in order, once every
  // item of a line has converted. A request without items is refused (std::invalid_argument).
  std::vector<EntryValue> readEntry(const EntryRequest& request);

  // The line editor, at the screen cursor; returns the line when Enter is pressed (0 to 255
  // bytes). The screen cursor is then where the editing cursor stood.
  std::string editLine();

  // The next key without waiting: empty when none waits, one byte for a key with a character,
  // byte 0 and the scan code for a key without one. Nothing is echoed.
  std::string pollKey();
  // Waits a little for a key to arrive after pollKey() found none (a stop request ends the
  // wait at once), so that a loop of polls does not keep the processor busy. Takes no key.
  void awaitKey();

  // Byte-wise comparison (unsigned bytes; a text that begins the other is the smaller):
  // negative, zero or positive.
  static int compareText(std::string_view a, std::string_view b);

  bool keyLabelsShown() const { return keyLabels_; }

  // What a line converts to by a request's item kinds, as readEntry converts a typed line:
  // every value once each item has converted and the line ends after the last, or a refusal
  // ("Redo from start"), with the run-time error a number met (Overflow, Type mismatch) when
  // one did. Pure.
  struct LineConversion {
    std::vector<EntryValue> values;  // empty when refused
    bool accepted = false;
    int error = 0;
  };
  static LineConversion convert(std::span<const ItemKind> kinds, std::string_view line);

 private:
  struct Converted {
    EntryValue value;
    std::size_t terminator = 0;  // index of the first byte after the item that is not a blank,
                                 // TAB or LF; the line's size at its end
    int error = 0;  // 0, or the run-time error a number meets (Overflow, Type mismatch)
  };

  // The next key for the editor (waiting for it, cursor shown); break and stop requests and
  // the end of redirected input are acted on here.
  platform::KeyPress editorKey();
  bool moreKeysWaiting();
  // Shows the whole screen with the cursor of the editing mode, before a wait for a key.
  void showCursor();
  std::optional<std::uint8_t> inputByte();
  // Converts the whole line; empty when the line is refused (the refusal already shown).
  std::optional<std::vector<EntryValue>> convertLine(const EntryRequest& request,
                                                     const std::string& line);
  static Converted convertItem(ItemKind kind, std::string_view line, std::size_t position);
  void refuse();

  void draw(const EditStep& step);
  void showTo(std::size_t index, const std::string& line);
  void toggleKeyLabels();
  void writeText(std::string_view text);

  platform::Host& host_;
  TextScreen& screen_;
  runtime::ErrorTrap& trap_;
  bool redirectedInput_ = false;
  bool afterCarriageReturn_ = false;  // the last byte of redirected input ended a line with CR
  bool keyLabels_ = false;
  LineEditor editor_;
  std::size_t shown_ = 0;  // the line index the screen cursor stands at while editing
};

}  // namespace console
