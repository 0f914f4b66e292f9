#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace console {

// What a key press means to the line editor.
enum class EditKey {
  character,     // an ordinary character: joins the waiting group
  untypable,     // character 253: taken and ignored
  enter,         // Enter, Ctrl-M
  lineFeed,      // Ctrl-J
  backspace,     // Backspace, Ctrl-H
  deleteChar,    // Del
  left,          // Left arrow, Ctrl-]
  right,         // Right arrow, Ctrl-\ .
  home,          // Home, Ctrl-K
  end,           // End, Ctrl-N
  wordLeft,      // Ctrl-Left, Ctrl-B
  wordRight,     // Ctrl-Right, Ctrl-F
  deleteToEnd,   // Ctrl-End, Ctrl-E
  clearLine,     // Esc, Ctrl-U
  insertToggle,  // Ins, Ctrl-R
  tab,           // Tab, Ctrl-I
  keyLabels,     // Ctrl-T
  breakKey,      // Ctrl-C, Ctrl-Break
  functionKey,   // F1 to F12: nothing
  beep,          // keys the editor refuses with a beep
  ignored,       // other combinations without a character: nothing, no beep
};

// One thing the screen side has to show after a key: the line and cursor index as they stand
// after this step (a beep, which changes neither, carries neither: a full line refusing a long
// run of typed characters beeps once for each).
struct EditStep {
  enum class Kind {
    redraw,           // the line changed from `from` on; it was `oldLength` bytes long before
    move,             // only the cursor index moved
    beep,             // the bell
    toggleKeyLabels,  // switch the key-label line of the bottom row
  };
  Kind kind = Kind::move;
  std::string line;
  std::size_t cursor = 0;
  std::size_t from = 0;
  std::size_t oldLength = 0;
};

enum class EditOutcome { editing, accepted, breakStop };

struct EditResult {
  std::vector<EditStep> steps;
  EditOutcome outcome = EditOutcome::editing;
};

// The single-line editor's state and its handling of one key, without any screen: a line of
// up to 255 bytes, the cursor index, the insert flag and the group of typed characters not yet
// placed in the line. Each key press gives the steps the screen side draws, in order.
class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 255;
  static constexpr std::size_t kMaxGroup = 16;

  // Handles one key. `moreWaiting` tells whether further keys already wait in the type-ahead;
  // typed characters are collected while they do.
  EditResult press(platform::KeyPress key, bool moreWaiting);

  const std::string& line() const { return line_; }
  std::size_t cursor() const { return cursor_; }
  bool insertMode() const { return insert_; }
  const std::string& group() const { return group_; }

  static EditKey classify(platform::KeyPress key);
  // Letters A to Z, a to z and the digits; every other byte separates words.
  static bool isWordCharacter(std::uint8_t byte);

 private:
  void placeGroup(EditResult& result);
  void place(std::string_view text, EditResult& result);
  void act(EditKey kind, EditResult& result);
  // The steps of the keys that act: deleting, clearing, the words' starts.
  void deleteBefore(EditResult& result);
  void erase(std::size_t from, std::size_t count, EditResult& result);
  void clearLine(EditResult& result);
  std::size_t previousWord() const;
  std::size_t nextWord() const;
  void moveTo(std::size_t index, EditResult& result);
  void changed(std::size_t from, std::size_t oldLength, EditResult& result);
  void beep(EditResult& result);

  std::string line_;
  std::size_t cursor_ = 0;
  bool insert_ = false;
  std::string group_;
};

}  // namespace console
