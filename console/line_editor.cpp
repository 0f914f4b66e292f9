/*
 * Turns key presses into edits of one input line and reports each visible effect as a step for the
 * caller to carry out; nothing is drawn here. A press is first classified by its character or scan
 * code. Typed characters collect in a group that is placed as one edit, while any editing key
 * first places the waiting group and then acts. The edits share the line, the cursor and the
 * insert flag, and the cursor must stay between 0 and the line's length.
 */
#include "console/line_editor.h"

#include <algorithm>
#include <array>

#include "platform/pc_keys.h"

namespace console {

namespace {

// Meaning of each character code (keys that deliver a character).
constexpr std::array<EditKey, 32> kControlKeys = {
    EditKey::ignored,       // 0: not used (keys without a character)
    EditKey::character,     // 1
    EditKey::wordLeft,      // 2  Ctrl-B
    EditKey::breakKey,      // 3  Ctrl-C
    EditKey::character,     // 4
    EditKey::deleteToEnd,   // 5  Ctrl-E
    EditKey::wordRight,     // 6  Ctrl-F
    EditKey::beep,          // 7  Ctrl-G
    EditKey::backspace,     // 8  Backspace, Ctrl-H
    EditKey::tab,           // 9  Tab, Ctrl-I
    EditKey::lineFeed,      // 10 Ctrl-J
    EditKey::home,          // 11 Ctrl-K
    EditKey::beep,          // 12 Ctrl-L
    EditKey::enter,         // 13 Enter, Ctrl-M
    EditKey::end,           // 14 Ctrl-N
    EditKey::character,     // 15
    EditKey::character,     // 16
    EditKey::character,     // 17
    EditKey::insertToggle,  // 18 Ctrl-R
    EditKey::character,     // 19
    EditKey::keyLabels,     // 20 Ctrl-T
    EditKey::clearLine,     // 21 Ctrl-U
    EditKey::character,     // 22
    EditKey::character,     // 23
    EditKey::character,     // 24
    EditKey::character,     // 25
    EditKey::character,     // 26
    EditKey::clearLine,     // 27 Esc
    EditKey::right,         // 28 Ctrl-backslash
    EditKey::left,          // 29 Ctrl-]
    EditKey::beep,          // 30 Ctrl-^
    EditKey::beep,          // 31 Ctrl-_
};

// Meaning of each scan code of a key without a character.
constexpr std::array<EditKey, 256> kScanKeys = [] {
  using namespace platform::keys;
  std::array<EditKey, 256> table{};
  table.fill(EditKey::ignored);
  // The entry is chosen by scan code alone, so of two keys with the same scan code the later call
  // would win.
  auto set = [&table](platform::KeyPress key, EditKey kind) { table[key.scanCode] = kind; };
  set(kCtrlBreak, EditKey::breakKey);
  set(kCtrl2, EditKey::beep);
  set(kShiftTab, EditKey::beep);
  for (char letter = 'a'; letter <= 'z'; ++letter) set(altKey(letter), EditKey::beep);
  for (int n = 1; n <= 12; ++n) {
    set(functionKey(n, Modifier::none), EditKey::functionKey);
    for (Modifier m : {Modifier::shift, Modifier::ctrl, Modifier::alt}) {
      set(functionKey(n, m), EditKey::beep);
    }
  }
  set(kHome, EditKey::home);
  set(kUp, EditKey::beep);
  set(kPgUp, EditKey::beep);
  set(kLeft, EditKey::left);
  set(kRight, EditKey::right);
  set(kEnd, EditKey::end);
  set(kDown, EditKey::beep);
  set(kPgDn, EditKey::beep);
  set(kIns, EditKey::insertToggle);
  set(kDel, EditKey::deleteChar);
  set(kCtrlPrintScreen, EditKey::beep);
  set(kCtrlLeft, EditKey::wordLeft);
  set(kCtrlRight, EditKey::wordRight);
  set(kCtrlEnd, EditKey::deleteToEnd);
  set(kCtrlPgDn, EditKey::beep);
  set(kCtrlHome, EditKey::beep);
  for (char digit = '0'; digit <= '9'; ++digit) set(altDigit(digit), EditKey::beep);
  set(kCtrlPgUp, EditKey::beep);
  return table;
}();

}  // namespace

// The scan table is asked first, since a key without a character has no meaningful character code.
// Codes below 32 then go through the control table, and the rest are text unless they equal the
// untypable code.
EditKey LineEditor::classify(platform::KeyPress key) {
  if (platform::keys::withoutCharacter(key)) return kScanKeys[key.scanCode];
  if (key.character < kControlKeys.size()) return kControlKeys[key.character];
  return key.character == platform::keys::kUntypable ? EditKey::untypable : EditKey::character;
}

// Only ASCII letters and digits count, so an accented letter in the PC's character set separates
// words as a blank does.
bool LineEditor::isWordCharacter(std::uint8_t byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9');
}

// With a, b and c pressed and more waiting after the first two, those return no steps and the
// third places "abc" with a single redraw. If `moreWaiting` is true but no key follows, the group
// stays unplaced until the next press.
EditResult LineEditor::press(platform::KeyPress key, bool moreWaiting) {
  EditResult result;
  const EditKey kind = classify(key);
  if (kind == EditKey::character) {
    group_.push_back(static_cast<char>(key.character));
    if (group_.size() >= kMaxGroup || !moreWaiting) placeGroup(result);
    return result;
  }
  if (kind == EditKey::untypable) {
    // The key adds nothing, but it may be the last one waiting, and the characters typed before it
    // must then still be placed.
    if (!moreWaiting) placeGroup(result);
    return result;
  }
  // Order matters: Backspace after a waiting "ab" has to delete the b, and Enter has to accept a
  // line that already holds both.
  placeGroup(result);
  act(kind, result);
  return result;
}

void LineEditor::placeGroup(EditResult& result) {
  if (group_.empty()) return;
  const std::string group = std::move(group_);
  // A moved-from string has no promised content, so it is emptied explicitly before it collects
  // again.
  group_.clear();
  place(group, result);
}

void LineEditor::place(std::string_view text, EditResult& result) {
  const std::size_t oldLength = line_.size();
  // Overwriting lengthens the line only past its end: with length 10, cursor 8 and 5 new
  // characters it becomes 13, while inserting gives 15.
  const std::size_t newLength =
      insert_ ? oldLength + text.size() : std::max(oldLength, cursor_ + text.size());
  // A text that is too long is refused whole, with line and cursor unchanged.
  if (newLength > kMaxLength) {
    beep(result);
    return;
  }
  const std::size_t from = cursor_;
  if (insert_) {
    line_.insert(cursor_, text);
  } else {
    // Near the end fewer characters are replaced than are placed: in the example of length 10 and
    // cursor 8, two make way for five.
    line_.replace(cursor_, std::min(text.size(), oldLength - cursor_), text);
  }
  cursor_ += text.size();
  changed(from, oldLength, result);
}

namespace {

// The keys that end insert mode: all that accept or leave the line and all that move the
// cursor; the deleting keys, Tab and the toggle itself keep it.
bool endsInsertMode(EditKey kind) {
  switch (kind) {
    case EditKey::enter:
    case EditKey::breakKey:
    case EditKey::lineFeed:
    case EditKey::left:
    case EditKey::right:
    case EditKey::home:
    case EditKey::end:
    case EditKey::wordLeft:
    case EditKey::wordRight:
    // These two end insert mode although they delete; Backspace and Delete fall to the default.
    case EditKey::deleteToEnd:
    case EditKey::clearLine:
      return true;
    default:
      return false;
  }
}

}  // namespace

void LineEditor::act(EditKey kind, EditResult& result) {
  // Runs before the switch, so the toggle key must not be among the ending keys, or it could only
  // ever switch insert mode on.
  if (endsInsertMode(kind)) insert_ = false;
  switch (kind) {
    case EditKey::enter:
      result.outcome = EditOutcome::accepted;
      return;
    case EditKey::breakKey:
      result.outcome = EditOutcome::breakStop;
      return;
    case EditKey::backspace:
      deleteBefore(result);
      return;
    case EditKey::deleteChar:
      // Without the test, Delete at the end would remove nothing yet still report a redraw.
      if (cursor_ < line_.size()) erase(cursor_, 1, result);
      return;
    case EditKey::left:
      if (cursor_ > 0) moveTo(cursor_ - 1, result);
      return;
    case EditKey::right:
      // At the end of the line Right types a blank.
      if (cursor_ < line_.size()) {
        moveTo(cursor_ + 1, result);
      } else {
        // Insert mode is already off here, but at the end overwriting appends too. On a full line
        // this beeps.
        place(" ", result);
      }
      return;
    case EditKey::home:
      moveTo(0, result);
      return;
    case EditKey::end:
      moveTo(line_.size(), result);
      return;
    case EditKey::wordLeft:
      moveTo(previousWord(), result);
      return;
    case EditKey::wordRight:
      moveTo(nextWord(), result);
      return;
    case EditKey::deleteToEnd:
      if (cursor_ < line_.size()) erase(cursor_, line_.size() - cursor_, result);
      return;
    case EditKey::clearLine:
      clearLine(result);
      return;
    case EditKey::insertToggle:
      insert_ = !insert_;
      return;
    case EditKey::tab:
      // Fills up to the next multiple of 8: cursor 5 gives 3 blanks, cursor 8 gives 8. In
      // overwrite mode the blanks replace text.
      place(std::string(8 - cursor_ % 8, ' '), result);
      return;
    case EditKey::keyLabels:
      result.steps.push_back({EditStep::Kind::toggleKeyLabels, line_, cursor_});
      return;
    case EditKey::beep:
      beep(result);
      return;
    // Line feed has done its work by ending insert mode, and `press` handles the two character
    // kinds before coming here.
    case EditKey::lineFeed:
    case EditKey::character:
    case EditKey::untypable:
    case EditKey::functionKey:
    case EditKey::ignored:
      return;
  }
}

void LineEditor::deleteBefore(EditResult& result) {
  // At the start of the line Backspace deletes the first character.
  if (cursor_ > 0) {
    // The cursor moves first because the redraw step reported by `erase` carries it.
    --cursor_;
    erase(cursor_, 1, result);
  } else if (!line_.empty()) {
    erase(0, 1, result);
  }
}

// Leaves the cursor alone, so the caller must choose a range after which it still lies within the
// line.
void LineEditor::erase(std::size_t from, std::size_t count, EditResult& result) {
  const std::size_t length = line_.size();
  line_.erase(from, count);
  changed(from, length, result);
}

void LineEditor::clearLine(EditResult& result) {
  const std::size_t length = line_.size();
  line_.clear();
  cursor_ = 0;
  if (length > 0) {
    changed(0, length, result);
  } else {
    moveTo(0, result);
  }
}

// In "ab, cd" the cursor goes from 6 to 4, then over the comma and blank to 0.
std::size_t LineEditor::previousWord() const {
  std::size_t i = cursor_;
  while (i > 0 && !isWordCharacter(static_cast<std::uint8_t>(line_[i - 1]))) --i;
  while (i > 0 && isWordCharacter(static_cast<std::uint8_t>(line_[i - 1]))) --i;
  return i;
}

// Stops at the start of a word or at the line's end: in "ab, cd" 0 leads to 4, and 4 to 6.
std::size_t LineEditor::nextWord() const {
  std::size_t i = cursor_;
  while (i < line_.size() && isWordCharacter(static_cast<std::uint8_t>(line_[i]))) ++i;
  while (i < line_.size() && !isWordCharacter(static_cast<std::uint8_t>(line_[i]))) ++i;
  return i;
}

void LineEditor::moveTo(std::size_t index, EditResult& result) {
  // A key that moves nowhere, such as Home at the start, yields no step and no beep.
  if (index == cursor_) return;
  cursor_ = index;
  result.steps.push_back({EditStep::Kind::move, line_, cursor_});
}

// Call it after line and cursor are updated, with the length from before the edit: it shows how
// far old characters may reach when the line got shorter.
void LineEditor::changed(std::size_t from, std::size_t oldLength, EditResult& result) {
  result.steps.push_back({EditStep::Kind::redraw, line_, cursor_, from, oldLength});
}

void LineEditor::beep(EditResult& result) {
  EditStep step;
  step.kind = EditStep::Kind::beep;
  result.steps.push_back(std::move(step));
}

}  // namespace console
