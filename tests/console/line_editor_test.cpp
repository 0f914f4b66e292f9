/*
 * Drives console::LineEditor with scripted key presses and checks the text, cursor, insert mode,
 * waiting group and display steps that come out. Scripts are built as Keys and fed through
 * typeSlowly(), which presses them with nothing else waiting, so a typed character is placed at
 * once; tests about grouping call press() directly and pass true to say that more keys wait.
 * Editors are created fresh per test, and per case in the table tests that edit, so insert mode or
 * a held group cannot leak from one case into the next. Key classification is checked apart from
 * editing, through the static classify().
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "platform/pc_keys.h"
#include "support/printers.h"

namespace {

using console::EditKey;
using console::EditOutcome;
using console::EditStep;
using console::LineEditor;
using platform::KeyPress;

using namespace platform::keys;

// Counts from 'A' as 1, so ctrl('R') is 18 and ctrl(']') is 29. The letter must be upper case: 'a'
// would give 33, which is '!' and no control character. The second value stays 0, so such a key
// has to be recognised by its character alone.
KeyPress ctrl(char letter) { return {static_cast<std::uint8_t>(letter - 'A' + 1), 0}; }

// A script of keys: plain text becomes one key per byte.
struct Keys {
  // In the order the script lists them; text and single keys end up in the same sequence.
  std::vector<KeyPress> presses;
  Keys() = default;
  // The variant lets one brace list mix text and keys, as in {"abcd", kHome, "xy"}, which becomes
  // seven presses. Text given as a literal ends at its first zero byte, because the string_view is
  // made from a C string.
  Keys(std::initializer_list<std::variant<std::string_view, KeyPress>> parts) {
    for (const auto& part : parts) {
      if (const auto* text = std::get_if<std::string_view>(&part)) {
        // The cast keeps bytes above 127 in range where char is signed: "\x84" becomes 132, not a
        // negative number.
        for (char c : *text) presses.push_back({static_cast<std::uint8_t>(c), 0});
      } else {
        presses.push_back(std::get<KeyPress>(part));
      }
    }
  }
};

// Presses every key as typed one at a time (nothing else waiting); returns the steps of the
// last key.
std::vector<EditStep> typeSlowly(LineEditor& editor, const Keys& keys) {
  // Overwritten at each key, so steps from earlier keys are dropped; an empty script returns an
  // empty list.
  std::vector<EditStep> last;
  for (const KeyPress key : keys.presses) last = editor.press(key, false).steps;
  return last;
}

// Checks the state left after a whole script, not the steps on the way. A script can therefore set
// up its own starting point, such as kHome followed by kIns.
TEST(LineEditor, EditsTheLine) {
  struct Case {
    const char* name;
    Keys keys;
    std::string line;
    // Counted from 0, while the tab case names count columns from 1: "abcd" leaves the cursor at
    // 4, which is column 5, and a tab then fills with four blanks up to 8.
    std::size_t cursor;
    bool insert;
  };
  // Overwrite is the starting mode. In "overwrite runs past the end", Left moves the cursor from 3
  // to 2, x replaces c, and y and z lengthen the line to "abxyz" with the cursor at 5. Literals
  // such as "a\x84" "b" are split because a hex escape takes in every hex digit that follows, and
  // b is one.
  const Case cases[] = {
      {"typing", {"abc"}, "abc", 3, false},
      {"overwrite replaces", {"abcd", kHome, "xy"}, "xycd", 2, false},
      {"overwrite runs past the end", {"abc", kLeft, "xyz"}, "abxyz", 5, false},
      {"insert moves the rest", {"abcd", kHome, kIns, "xy"}, "xyabcd", 2, true},
      {"Ctrl-R is Ins", {"ab", kHome, ctrl('R'), "x"}, "xab", 1, true},
      {"Ins twice is overwrite", {"ab", kHome, kIns, kIns, "x"}, "xb", 1, false},
      {"backspace", {"abc", kBackspace}, "ab", 2, false},
      {"Ctrl-H is backspace", {"abc", ctrl('H')}, "ab", 2, false},
      {"backspace in the middle", {"abc", kLeft, kBackspace}, "ac", 1, false},
      {"backspace at 0 deletes under the cursor", {"abc", kHome, kBackspace}, "bc", 0, false},
      {"backspace on an empty line", {kBackspace}, "", 0, false},
      {"backspace keeps insert", {"ab", kIns, kBackspace}, "a", 1, true},
      {"del under the cursor", {"abc", kHome, kDel}, "bc", 0, false},
      {"del at the end", {"abc", kDel}, "abc", 3, false},
      {"del keeps insert", {"abc", kHome, kIns, kDel}, "bc", 0, true},
      {"left at 0", {"a", kLeft, kLeft}, "a", 0, false},
      {"left ends insert", {"ab", kIns, kLeft}, "ab", 1, false},
      {"Ctrl-] is left", {"ab", ctrl(']')}, "ab", 1, false},
      {"right inside the line", {"abc", kHome, kRight}, "abc", 1, false},
      {"right at the end types a blank", {"ab", kRight}, "ab ", 3, false},
      {"right ends insert", {"ab", kHome, kIns, kRight, "x"}, "ax", 2, false},
      {"Ctrl-\\ is right", {"ab", KeyPress{28, 0}}, "ab ", 3, false},
      {"home and end", {"abc", kHome, kEnd}, "abc", 3, false},
      {"Ctrl-K home, Ctrl-N end", {"abc", ctrl('K'), "x", ctrl('N'), "y"}, "xbcy", 4, false},
      {"home ends insert", {"ab", kIns, kHome}, "ab", 0, false},
      {"end ends insert", {"ab", kHome, kIns, kEnd}, "ab", 2, false},
      {"word left", {"one two three", kCtrlLeft}, "one two three", 8, false},
      {"word left over separators", {"one two  ,", kCtrlLeft}, "one two  ,", 4, false},
      {"word left with no word", {"  ,,", kCtrlLeft}, "  ,,", 0, false},
      {"Ctrl-B is word left", {"ab cd", ctrl('B')}, "ab cd", 3, false},
      {"word right", {"one two", kHome, kCtrlRight}, "one two", 4, false},
      {"word right from a separator", {"a.. b", kHome, kRight, kCtrlRight}, "a.. b", 4, false},
      {"word right with no further word", {"one  ", kHome, kCtrlRight}, "one  ", 5, false},
      {"Ctrl-F is word right", {"ab cd", kHome, ctrl('F')}, "ab cd", 3, false},
      {"word characters are ASCII letters and digits",
       {"a\x84"
        "b",
        kCtrlLeft},
       "a\x84"
       "b",
       2,
       false},
      {"ctrl-end deletes to the end", {"abcdef", kHome, kRight, kRight, kCtrlEnd}, "ab", 2, false},
      {"Ctrl-E is ctrl-end", {"abc", kHome, ctrl('E')}, "", 0, false},
      {"ctrl-end ends insert", {"abcd", kHome, kRight, kIns, kCtrlEnd}, "a", 1, false},
      {"word left ends insert", {"ab cd", kIns, kCtrlLeft}, "ab cd", 3, false},
      {"word right ends insert", {"ab cd", kHome, kIns, kCtrlRight}, "ab cd", 3, false},
      {"backspace keeps insert", {"abc", kIns, kBackspace}, "ab", 2, true},
      {"esc clears", {"abc", kEsc}, "", 0, false},
      {"Ctrl-U is esc", {"abc", kIns, ctrl('U')}, "", 0, false},
      {"tab to the next multiple of 8", {"abc", kTab}, "abc     ", 8, false},
      {"tab from column 5", {"abcd", kTab}, "abcd    ", 8, false},
      {"tab from column 8 gives one blank", {"abcdefg", kTab}, "abcdefg ", 8, false},
      {"tab from column 13", {"abcdefghijkl", kTab}, "abcdefghijkl    ", 16, false},
      {"tab at a multiple of 8 gives 8 blanks", {kTab}, "        ", 8, false},
      {"tab overwrites", {"abcdefghij", kHome, kRight, kTab}, "a       ij", 8, false},
      {"tab in insert mode", {"ab", kHome, kIns, kTab}, "        ab", 8, true},
      {"Ctrl-J does nothing but ends insert", {"ab", kIns, ctrl('J')}, "ab", 2, false},
      {"function keys do nothing", {"ab", kIns, kF1}, "ab", 2, true},
      {"beeping keys keep insert", {"ab", kIns, kUp}, "ab", 2, true},
      {"ignored keys", {"ab", kCtrlUp, KeyPress{0, 14}}, "ab", 2, false},
      {"253 cannot be typed",
       {"a\xfd"
        "b"},
       "ab",
       2,
       false},
      {"glyph control characters are typed",
       {"\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a"},
       "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a",
       11,
       false},
      {"bytes above 127 are typed", {"\x84\xff\x7f"}, "\x84\xff\x7f", 3, false},
      {"enhanced cursor block", {"ab", KeyPress{0xE0, 75}, "x"}, "ax", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineEditor editor;
    typeSlowly(editor, c.keys);
    EXPECT_EQ(editor.line(), c.line);
    EXPECT_EQ(editor.cursor(), c.cursor);
    EXPECT_EQ(editor.insertMode(), c.insert);
    // No key was pressed with others waiting, so nothing may still be held back.
    EXPECT_EQ(editor.group(), "");
  }
}

// Both values of a key count: 0xE0 with 0 is a typed character, but 0xE0 with 83 deletes. With
// character 0 the second value alone decides, so 59 is a function key, 80 beeps and 141 is
// ignored.
TEST(LineEditor, ClassifiesKeys) {
  struct Case {
    KeyPress key;
    EditKey kind;
  };
  const Case cases[] = {
      {kEnter, EditKey::enter},         {{13, 50}, EditKey::enter},  // Ctrl-M
      {kCtrlC, EditKey::breakKey},      {kCtrlBreak, EditKey::breakKey},
      {{7, 34}, EditKey::beep},         {{12, 38}, EditKey::beep},  // Ctrl-G, Ctrl-L
      {{30, 7}, EditKey::beep},         {{31, 12}, EditKey::beep},  // Ctrl-^, Ctrl-_
      {{0, 80}, EditKey::beep},         {{0, 73}, EditKey::beep},   // Down, PgUp
      {{0, 81}, EditKey::beep},         {{0, 119}, EditKey::beep},  // PgDn, Ctrl-Home
      {{0, 118}, EditKey::beep},        {{0, 132}, EditKey::beep},  // Ctrl-PgDn, Ctrl-PgUp
      {{0, 15}, EditKey::beep},         {{0, 114}, EditKey::beep},  // Shift-Tab, Ctrl-PrtSc
      {{0, 3}, EditKey::beep},          {{0, 30}, EditKey::beep},   // Ctrl-2, Alt-A
      {{0, 120}, EditKey::beep},        {{0, 84}, EditKey::beep},   // Alt-1, Shift-F1
      {{0, 113}, EditKey::beep},        {{0, 137}, EditKey::beep},  // Alt-F10, Ctrl-F11
      {{0, 59}, EditKey::functionKey},  {{0, 68}, EditKey::functionKey},
      {{0, 133}, EditKey::functionKey}, {{0, 134}, EditKey::functionKey},
      {{0, 141}, EditKey::ignored},     {{0, 145}, EditKey::ignored},  // Ctrl-Up, Ctrl-Down
      {{0, 155}, EditKey::ignored},     {{0, 14}, EditKey::ignored},   // Alt-Left, Alt-BS
      {{0, 130}, EditKey::ignored},                                    // Alt-minus
      {{253, 0}, EditKey::untypable},   {{' ', 57}, EditKey::character},
      {{0xE0, 0}, EditKey::character},  {{0xE0, 83}, EditKey::deleteChar},
      {{20, 20}, EditKey::keyLabels},   {{10, 36}, EditKey::lineFeed},
  };
  for (const Case& c : cases) {
    // These cases have no name, so the printed key tells which one failed.
    SCOPED_TRACE(testing::PrintToString(c.key));
    EXPECT_EQ(LineEditor::classify(c.key), c.kind);
  }
}

// While more keys wait, typed characters show up in group() and leave line() untouched. The first
// key with nothing behind it places them together, so three characters cost one redraw, from 0
// over an old length of 0.
TEST(LineEditor, TypedCharactersWaitInAGroupWhileMoreKeysWait) {
  LineEditor editor;
  EXPECT_TRUE(editor.press({'a', 0}, true).steps.empty());
  EXPECT_TRUE(editor.press({'b', 0}, true).steps.empty());
  EXPECT_EQ(editor.group(), "ab");
  EXPECT_EQ(editor.line(), "");
  const auto steps = editor.press({'c', 0}, false).steps;
  // An assertion that stops the test, since the lines below index into the steps.
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].kind, EditStep::Kind::redraw);
  EXPECT_EQ(steps[0].line, "abc");
  EXPECT_EQ(steps[0].from, 0u);
  EXPECT_EQ(steps[0].oldLength, 0u);
  EXPECT_EQ(steps[0].cursor, 3u);
  EXPECT_EQ(editor.group(), "");
}

// Fifteen characters are held without a step; the sixteenth places the group even though more keys
// are said to wait.
TEST(LineEditor, AGroupIsPlacedAtSixteenCharacters) {
  LineEditor editor;
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(editor.press({'x', 0}, true).steps.empty());
  EXPECT_EQ(editor.press({'x', 0}, true).steps.size(), 1u);
  EXPECT_EQ(editor.line(), std::string(16, 'x'));
  EXPECT_EQ(editor.group(), "");
}

// The order of the steps matters: the redraw puts "ab" on the line first, and the move then takes
// the cursor from 2 to 1. Handled the other way round, Left would act on an empty line.
TEST(LineEditor, AGroupIsPlacedBeforeAnyOtherKey) {
  LineEditor editor;
  editor.press({'a', 0}, true);
  editor.press({'b', 0}, true);
  const auto steps = editor.press(kLeft, false).steps;
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].kind, EditStep::Kind::redraw);
  EXPECT_EQ(steps[0].line, "ab");
  EXPECT_EQ(steps[1].kind, EditStep::Kind::move);
  EXPECT_EQ(steps[1].cursor, 1u);
}

TEST(LineEditor, AGroupThatWouldPassTheLimitIsRefusedWhole) {
  LineEditor editor;
  // The temporary string lives until the end of this statement, and Keys copies its bytes, so the
  // view does not outlive its text.
  typeSlowly(editor, {std::string_view(std::string(250, 'a'))});
  // These five alone would still fit, as 250 + 5 is 255; the refusal below must drop them along
  // with the sixth.
  for (int i = 0; i < 5; ++i) editor.press({'b', 0}, true);
  const auto steps = editor.press({'b', 0}, false).steps;  // 6 more would make 256
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].kind, EditStep::Kind::beep);
  EXPECT_EQ(editor.line(), std::string(250, 'a'));
  EXPECT_EQ(editor.cursor(), 250u);
}

TEST(LineEditor, TheLineHoldsAtMost255Bytes) {
  LineEditor editor;
  const std::string full(255, 'q');
  typeSlowly(editor, {std::string_view(full)});
  EXPECT_EQ(editor.line(), full);
  auto steps = typeSlowly(editor, {"z"});
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].kind, EditStep::Kind::beep);
  // At the end of the line Right types a blank, so it meets the same limit as a character.
  EXPECT_EQ(typeSlowly(editor, {kRight})[0].kind, EditStep::Kind::beep);  // no blank either
  // From 255 the next multiple of 8 is 256, so even the single blank needed is one too many.
  EXPECT_EQ(typeSlowly(editor, {kTab})[0].kind, EditStep::Kind::beep);
  EXPECT_EQ(editor.line(), full);
  // Backspace brings the line to 254 bytes, which leaves room for exactly one more.
  typeSlowly(editor, {kBackspace, "z"});
  EXPECT_EQ(editor.line(), std::string(254, 'q') + "z");
  // Overwriting inside a full line is no lengthening.
  typeSlowly(editor, {kHome, "abc"});
  EXPECT_EQ(editor.line().substr(0, 4), "abcq");
  EXPECT_EQ(editor.line().size(), 255u);
}

// A redraw step carries the new line, the first position that changed and the length before the
// key. For backspace in "abcd" with the cursor at 2, b goes: the line is "acd", from is 1, the old
// length 4 and the cursor 1. A line that got shorter shows by comparing the old length with the
// new line.
TEST(LineEditor, RedrawStepsTellWhatChanged) {
  struct Case {
    const char* name;
    Keys setup;
    KeyPress key;
    std::string line;
    std::size_t from;
    std::size_t oldLength;
    std::size_t cursor;
  };
  const Case cases[] = {
      {"backspace at the end", {"abcd"}, kBackspace, "abc", 3, 4, 3},
      {"backspace in the middle", {"abcd", kLeft, kLeft}, kBackspace, "acd", 1, 4, 1},
      {"del", {"abcd", kHome}, kDel, "bcd", 0, 4, 0},
      {"ctrl-end", {"abcd", kHome, kRight}, kCtrlEnd, "a", 1, 4, 1},
      {"esc", {"abcd", kLeft}, kEsc, "", 0, 4, 0},
      {"insert", {"abcd", kHome, kIns}, {'x', 0}, "xabcd", 0, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineEditor editor;
    // The steps of the setup are discarded, so those checked below belong to the key under test
    // alone.
    typeSlowly(editor, c.setup);
    const auto steps = editor.press(c.key, false).steps;
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].kind, EditStep::Kind::redraw);
    EXPECT_EQ(steps[0].line, c.line);
    EXPECT_EQ(steps[0].from, c.from);
    EXPECT_EQ(steps[0].oldLength, c.oldLength);
    EXPECT_EQ(steps[0].cursor, c.cursor);
  }
}

TEST(LineEditor, EnterAndBreakPlaceTheGroupAndEnd) {
  for (const KeyPress end : {kEnter, kCtrlC, kCtrlBreak}) {
    // Converted to int so that the trace shows a number instead of a raw control character.
    SCOPED_TRACE(int(end.character));
    LineEditor editor;
    editor.press({'a', 0}, true);
    // Ins is no typed character, so it places the waiting "a" before it switches the mode. By the
    // time the ending key comes only "b" is held, which is why a single redraw is expected, with
    // the whole line "ab" in it.
    editor.press(kIns, true);
    editor.press({'b', 0}, true);
    const auto result = editor.press(end, false);
    EXPECT_EQ(result.outcome, end == kEnter ? EditOutcome::accepted : EditOutcome::breakStop);
    ASSERT_EQ(result.steps.size(), 1u);
    EXPECT_EQ(result.steps[0].line, "ab");
    EXPECT_EQ(editor.line(), "ab");
    // Insert mode was on when the ending key arrived; ending the line switches it off.
    EXPECT_FALSE(editor.insertMode());
  }
}

TEST(LineEditor, NothingEndsTheLineButEnterAndBreak) {
  // One editor takes the whole sequence, so each key meets the state the earlier ones left.
  LineEditor editor;
  for (const KeyPress key : {kEsc, kF1, kUp, KeyPress{10, 36}, KeyPress{20, 20}, kTab}) {
    EXPECT_EQ(editor.press(key, false).outcome, EditOutcome::editing);
  }
}

}  // namespace
