/*
 * Checks how a console key record turns into the PC key, a character with a scan code, that the
 * program reads. The records are built in memory and passed straight to the mapping, so no console
 * is needed. One table of presses feeds two tests: the first compares each row with its expected
 * key, the second gathers the keys the rows give and looks for the named ones among them. Releases
 * have a test of their own, because the table's rows are sent as presses.
 */
#include "platform/windows/console_key_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/named_keys.h"
#include "support/printers.h"

namespace {

using platform::KeyPress;
using platform::mapKeyEvent;

// The left-hand flags stand for the modifiers in the table. Rows where the side counts spell out
// the right-hand flag: right Alt with Ctrl is AltGr and keeps its '@', while left Alt with Ctrl
// gives a key with character 0.
constexpr DWORD kShift = SHIFT_PRESSED;
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED;

// The virtual key, scan code and character are passed separately because systems fill them
// differently for one key: Esc comes with character 0 under Wine and 0x1B under Windows, and both
// must give the same key. Fields not set here stay zero.
KEY_EVENT_RECORD keyEvent(bool down, WORD vk, WORD scan, wchar_t character, DWORD state) {
  KEY_EVENT_RECORD event{};
  event.bKeyDown = down ? TRUE : FALSE;
  event.wRepeatCount = 1;
  event.wVirtualKeyCode = vk;
  event.wVirtualScanCode = scan;
  event.uChar.UnicodeChar = character;
  event.dwControlKeyState = state;
  return event;
}

// Both sides of a comparison become text, so that a failure shows the numbers. Up reads "0;72" and
// a plain a reads "97;30"; "no key" can equal neither form.
std::string describe(std::optional<KeyPress> key) {
  if (!key) return "no key";
  return std::to_string(key->character) + ";" + std::to_string(key->scanCode);
}

// One press and its result; the last field is empty when the press must give no key at all. That
// differs from a character of 0, which marks a key known by its scan code alone, as KeyPress{0,
// 72} does for Up.
struct Case {
  const char* what;
  WORD vk;
  WORD scan;
  wchar_t character;
  DWORD state;
  std::optional<KeyPress> expected;
};

// Key presses as the console reports them (the records Windows and the console host under
// Wine were seen to send) and the PC key each must give.
const Case kPresses[] = {
    {"a", 'A', 0x1E, L'a', 0, KeyPress{'a', 30}},
    {"Shift-a", 'A', 0x1E, L'A', kShift, KeyPress{'A', 30}},
    {"1", '1', 0x02, L'1', 0, KeyPress{'1', 2}},
    {"keypad 7 with Num Lock", VK_NUMPAD7, 0x47, L'7', NUMLOCK_ON, KeyPress{'7', 71}},
    {"Space", VK_SPACE, 0x39, L' ', 0, KeyPress{' ', 57}},
    {"Enter", VK_RETURN, 0x1C, L'\r', 0, KeyPress{13, 28}},
    {"Ctrl-Enter (Ctrl-J)", VK_RETURN, 0x1C, L'\n', kCtrl, KeyPress{10, 28}},
    {"Alt-Enter", VK_RETURN, 0x1C, L'\r', kAlt, KeyPress{0, 28}},
    {"Backspace", VK_BACK, 0x0E, L'\b', 0, KeyPress{8, 14}},
    {"Ctrl-Backspace", VK_BACK, 0x0E, 0x7F, kCtrl, KeyPress{127, 14}},
    {"Alt-Backspace, as Wine reports it", VK_BACK, 0x0E, 0x7F, kAlt | kCtrl, KeyPress{0, 14}},
    {"Ctrl-H", 'H', 0x23, L'\b', kCtrl, KeyPress{8, 35}},
    {"Tab", VK_TAB, 0x0F, L'\t', 0, KeyPress{9, 15}},
    {"Ctrl-Tab", VK_TAB, 0x0F, L'\t', kCtrl, KeyPress{0, 148}},
    {"Shift-Tab", VK_TAB, 0x0F, L'\t', kShift, KeyPress{0, 15}},
    {"Esc, as Wine reports it", VK_ESCAPE, 0x01, 0, 0, KeyPress{27, 1}},
    {"Esc, as Windows reports it", VK_ESCAPE, 0x01, 0x1B, 0, KeyPress{27, 1}},
    {"Esc twice (Alt-Esc)", VK_ESCAPE, 0x01, 0x1B, kAlt, KeyPress{27, 1}},
    {"Ctrl-C", 'C', 0x2E, 0x03, kCtrl, KeyPress{3, 46}},
    {"Ctrl-T", 'T', 0x14, 0x14, kCtrl, KeyPress{20, 20}},
    {"Ctrl-]", VK_OEM_6, 0x1B, 0x1D, kCtrl, KeyPress{29, 27}},
    {"Ctrl-\\", VK_OEM_5, 0x2B, 0x1C, kCtrl, KeyPress{28, 43}},
    {"Ctrl-_", VK_OEM_MINUS, 0x0C, 0x1F, kCtrl | kShift, KeyPress{31, 12}},
    {"Ctrl-@ (Ctrl-Space at a terminal)", '2', 0x03, 0, kCtrl | kShift, KeyPress{0, 3}},
    {"Ctrl-6", '6', 0x07, 0, kCtrl, KeyPress{30, 7}},
    {"Alt-a", 'A', 0x1E, L'a', kAlt, KeyPress{0, 30}},
    {"Alt-Shift-A", 'A', 0x1E, L'A', kAlt | kShift, KeyPress{0, 30}},
    {"Alt-Ctrl-a", 'A', 0x1E, 0x01, kAlt | kCtrl, KeyPress{0, 30}},
    {"Alt-1", '1', 0x02, L'1', kAlt, KeyPress{0, 120}},
    {"Alt-0", '0', 0x0B, L'0', kAlt, KeyPress{0, 129}},
    {"Alt--", VK_OEM_MINUS, 0x0C, L'-', kAlt, KeyPress{0, 130}},
    {"Alt-=", VK_OEM_PLUS, 0x0D, L'=', kAlt, KeyPress{0, 131}},
    {"Alt-[", VK_OEM_4, 0x1A, L'[', kAlt, KeyPress{0, 26}},
    {"AltGr-@ (German layout)", 'Q', 0x10, L'@', RIGHT_ALT_PRESSED | kCtrl, KeyPress{'@', 16}},
    {"Up", VK_UP, 0x48, 0, 0, KeyPress{0, 72}},
    {"Down", VK_DOWN, 0x50, 0, 0, KeyPress{0, 80}},
    {"Right", VK_RIGHT, 0x4D, 0, 0, KeyPress{0, 77}},
    {"Shift-Left", VK_LEFT, 0x4B, 0, kShift, KeyPress{0, 75}},
    {"Ctrl-Left", VK_LEFT, 0x4B, 0, kCtrl, KeyPress{0, 115}},
    {"Ctrl-Shift-Left", VK_LEFT, 0x4B, 0, kCtrl | kShift, KeyPress{0, 115}},
    {"Alt-Left", VK_LEFT, 0x4B, 0, kAlt, KeyPress{0, 155}},
    {"Left with the enhanced and Num Lock flags", VK_LEFT, 0x4B, 0, ENHANCED_KEY | NUMLOCK_ON,
     KeyPress{0, 75}},
    {"Right (right-hand Ctrl)", VK_RIGHT, 0x4D, 0, RIGHT_CTRL_PRESSED, KeyPress{0, 116}},
    {"Home", VK_HOME, 0x47, 0, 0, KeyPress{0, 71}},
    {"End", VK_END, 0x4F, 0, 0, KeyPress{0, 79}},
    {"Ctrl-End", VK_END, 0x4F, 0, kCtrl, KeyPress{0, 117}},
    {"Ctrl-Home", VK_HOME, 0x47, 0, kCtrl, KeyPress{0, 119}},
    {"Alt-Home", VK_HOME, 0x47, 0, kAlt, KeyPress{0, 151}},
    {"Ins", VK_INSERT, 0x52, 0, 0, KeyPress{0, 82}},
    {"Ctrl-Ins", VK_INSERT, 0x52, 0, kCtrl, KeyPress{0, 146}},
    {"Del", VK_DELETE, 0x53, 0, 0, KeyPress{0, 83}},
    {"Alt-Del", VK_DELETE, 0x53, 0, kAlt, KeyPress{0, 163}},
    {"PgUp", VK_PRIOR, 0x49, 0, 0, KeyPress{0, 73}},
    {"Ctrl-PgUp", VK_PRIOR, 0x49, 0, kCtrl, KeyPress{0, 132}},
    {"PgDn", VK_NEXT, 0x51, 0, 0, KeyPress{0, 81}},
    {"Ctrl-PgDn", VK_NEXT, 0x51, 0, kCtrl, KeyPress{0, 118}},
    {"Ctrl-Up", VK_UP, 0x48, 0, kCtrl, KeyPress{0, 141}},
    {"Ctrl-Down", VK_DOWN, 0x50, 0, kCtrl, KeyPress{0, 145}},
    {"Alt-Down", VK_DOWN, 0x50, 0, kAlt, KeyPress{0, 160}},
    {"F1", VK_F1, 0x3B, 0, 0, KeyPress{0, 59}},
    {"Shift-F1", VK_F1, 0x3B, 0, kShift, KeyPress{0, 84}},
    {"Ctrl-F1", VK_F1, 0x3B, 0, kCtrl, KeyPress{0, 94}},
    {"Alt-F1", VK_F1, 0x3B, 0, kAlt, KeyPress{0, 104}},
    {"F10", VK_F10, 0x44, 0, 0, KeyPress{0, 68}},
    {"Alt-F10", VK_F10, 0x44, 0, kAlt, KeyPress{0, 113}},
    {"F11", VK_F11, 0x57, 0, 0, KeyPress{0, 133}},
    {"Shift-F11", VK_F11, 0x57, 0, kShift, KeyPress{0, 135}},
    {"F12", VK_F12, 0x58, 0, 0, KeyPress{0, 134}},
    {"Ctrl-F12", VK_F12, 0x58, 0, kCtrl, KeyPress{0, 138}},
    {"Alt-F12", VK_F12, 0x58, 0, kAlt, KeyPress{0, 140}},
    {"ä typed (a character without a key)", 0, 0, 0x00E4, 0, KeyPress{0x84, 0}},
    {"ä on a Finnish layout", VK_OEM_7, 0x28, 0x00E4, 0, KeyPress{0x84, 0}},
    {"α, whose byte 224 must not read as a cursor key", 0, 0, 0x03B1, 0, KeyPress{0xE0, 0}},
    {"the house typed", 0, 0, 0x2302, 0, KeyPress{127, 0}},
    {"Delete sent by a terminal as a character", 0, 0, 0x7F, 0, KeyPress{8, 14}},
    {"€, which code page 437 lacks", 0, 0, 0x20AC, 0, std::nullopt},
    {"the smiley, a picture and no character to type", 0, 0, 0x263A, 0, std::nullopt},
    {"Shift alone", VK_SHIFT, 0x2A, 0, kShift, std::nullopt},
    {"Ctrl alone", VK_CONTROL, 0x1D, 0, kCtrl, std::nullopt},
    {"Alt alone", VK_MENU, 0x38, 0, kAlt, std::nullopt},
    {"Caps Lock", VK_CAPITAL, 0x3A, 0, 0, std::nullopt},
    {"the Windows key", VK_LWIN, 0x5B, 0, 0, std::nullopt},
    {"Ctrl-Break's key record (the control event carries it)", VK_CANCEL, 0x46, 0x03, kCtrl,
     std::nullopt},
    {"Alt with a keypad digit (a character entered by number)", VK_NUMPAD1, 0x4F, 0, kAlt,
     std::nullopt},
    {"Ctrl-1, which has no code", '1', 0x02, 0, kCtrl, std::nullopt},
};

// A plain key mostly keeps the record's scan code, while a modifier may replace it. Left arrives
// with scan code 0x4B and gives 75, but 115 with Ctrl and 155 with Alt; F1 gives 59, then 84 with
// Shift, 94 with Ctrl and 104 with Alt. Alt-1 arrives with scan code 2 and gives 120.
TEST(ConsoleKeyMap, GivesThePcKeyOfEachPress) {
  for (const Case& c : kPresses) {
    // Names the row in a failure, since the compared texts hold only numbers.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(describe(mapKeyEvent(keyEvent(true, c.vk, c.scan, c.character, c.state))),
              describe(c.expected));
  }
}

// A key named for the program has a press here (and a way in the key map), or is one that the
// console reports otherwise, or not at all.
TEST(ConsoleKeyMap, MakesEveryNamedKeyTheConsoleReports) {
  // Named keys that no row can produce, each with the reason it is excused.
  const testing_support::KeyNotMade cannot[] = {
      {platform::keys::kCtrlBreak, "a control event, not a key event, carries Ctrl-Break"},
      {platform::keys::kCtrlPrintScreen, "Windows keeps Print Screen for itself"},
  };
  std::vector<KeyPress> made;
  for (const Case& c : kPresses) {
    // Takes what the mapping really returns and not the row's expected key, so the list proves
    // what the code can make. Rows that give no key add nothing.
    if (const auto key = mapKeyEvent(keyEvent(true, c.vk, c.scan, c.character, c.state))) {
      made.push_back(*key);
    }
  }
  // Comparing with an empty list, where a plain check for emptiness would also do, makes a failure
  // print the entries that are amiss.
  EXPECT_EQ(testing_support::namedKeysAmiss(made, cannot), std::vector<std::string>{});
}

// A release must not repeat the key its press already gave. The one exception is the release of
// Alt after a number typed on the keypad, as the finished character arrives only then.
TEST(ConsoleKeyMap, ReleasesAreNoKeysExceptAnAltKeypadCharacter) {
  // This release carries the same codes and character as the press, so only the key-down flag can
  // tell the two apart.
  EXPECT_EQ(mapKeyEvent(keyEvent(false, 'A', 0x1E, L'a', 0)), std::nullopt);
  EXPECT_EQ(mapKeyEvent(keyEvent(false, VK_RETURN, 0x1C, L'\r', 0)), std::nullopt);
  // Alt let go with no number typed: the character is 0, so there is nothing to pass on.
  EXPECT_EQ(mapKeyEvent(keyEvent(false, VK_MENU, 0x38, 0, 0)), std::nullopt);
  // Alt, keypad 1 3 0, Alt released: the release carries é, 130 in code page 437.
  EXPECT_EQ(mapKeyEvent(keyEvent(false, VK_MENU, 0x38, 0x00E9, 0)), (KeyPress{130, 0}));
}

}  // namespace
