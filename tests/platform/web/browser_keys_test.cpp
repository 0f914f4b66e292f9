/*
 * Checks how pcKeyOf turns a browser's report of a key (its name, the physical key's code and the
 * modifiers) into the PC's character and scan code, or into no key. One table of cases serves two
 * tests: the parameterized one compares each row's result with the expected one, and a plain one
 * runs the whole table again to see which named keys it produces. The instantiation at the end
 * feeds the table to the first and makes the test names from its descriptions.
 */
#include "platform/web/browser_keys.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc_keys.h"
#include "support/named_keys.h"
#include "support/printers.h"

namespace {

using platform::BrowserKey;
using platform::KeyPress;
namespace keys = platform::keys;
using keys::Block;
using keys::Modifier;

constexpr unsigned kShift = BrowserKey::shift;
constexpr unsigned kCtrl = BrowserKey::ctrl;
constexpr unsigned kAlt = BrowserKey::alt;
// Not a modifier, though it shares their bit set: it marks text that came without a key press.
// With it, "c" and Ctrl still give a plain 'c' with scan code 46.
constexpr unsigned kText = BrowserKey::text;

struct Case {
  // Also the source of the test's name, so it must stay unique once its punctuation and blanks
  // have become underscores.
  const char* what;
  // UTF-16, as browsers have it: U+1F600 fills two units, so one character can be as long as a
  // short key name.
  std::u16string key;
  // Decides where the name cannot: Ctrl with U+0444 on KeyA is Ctrl+A. It is empty for text, where
  // 'k' still gets scan code 37, found from the character.
  std::u16string code;
  // Flags joined with |. Ctrl and Alt together count as AltGr on a character, so U+00E4 comes out
  // as 0x84, but on an arrow key Alt wins.
  unsigned modifiers;
  // Empty where the press makes no key at all. That differs from kUntypable, which is a key press:
  // the euro sign gives nothing as a key, but kUntypable as text.
  std::optional<KeyPress> expected;
};

// Holds no state, as a case needs only its parameter; the name ties the TEST_P to the
// instantiation, without which no row would run.
class BrowserKeys : public testing::TestWithParam<Case> {};

TEST_P(BrowserKeys, BecomeThePcsKeyPresses) {
  const Case& c = GetParam();
  EXPECT_EQ(platform::pcKeyOf({c.key, c.code, c.modifiers}), c.expected) << c.what;
}

// Rows do not depend on one another, so their order is free. In a KeyPress the character's byte
// comes first and the scan code second: Ctrl with the left bracket gives Esc's byte 27 but keeps
// the bracket key's scan code 26.
const Case kCases[] = {
    // The cursor and editing keys, with the PC's codes for each modifier.
    {"up", u"ArrowUp", u"ArrowUp", 0, keys::kUp},
    {"down", u"ArrowDown", u"ArrowDown", 0, keys::kDown},
    {"left", u"ArrowLeft", u"ArrowLeft", 0, keys::kLeft},
    {"right", u"ArrowRight", u"ArrowRight", 0, keys::kRight},
    {"end", u"End", u"End", 0, keys::kEnd},
    {"page up", u"PageUp", u"PageUp", 0, keys::kPgUp},
    {"ctrl up", u"ArrowUp", u"ArrowUp", kCtrl, keys::kCtrlUp},
    {"ctrl right", u"ArrowRight", u"ArrowRight", kCtrl, keys::kCtrlRight},
    {"ctrl home", u"Home", u"Home", kCtrl, keys::kCtrlHome},
    {"ctrl page up", u"PageUp", u"PageUp", kCtrl, keys::kCtrlPgUp},
    {"ctrl page down", u"PageDown", u"PageDown", kCtrl, keys::kCtrlPgDn},
    {"shift left is left", u"ArrowLeft", u"ArrowLeft", kShift, keys::kLeft},
    {"ctrl left", u"ArrowLeft", u"ArrowLeft", kCtrl, keys::kCtrlLeft},
    {"alt before ctrl", u"ArrowUp", u"ArrowUp", kCtrl | kAlt,
     keys::blockKey(Block::up, Modifier::alt)},
    {"ctrl end", u"End", u"End", kCtrl, keys::kCtrlEnd},
    {"insert", u"Insert", u"Insert", 0, keys::kIns},
    {"delete", u"Delete", u"Delete", 0, keys::kDel},
    {"page down", u"PageDown", u"PageDown", 0, keys::kPgDn},
    {"the keypad's home without num lock", u"Home", u"Numpad7", 0, keys::kHome},
    {"F1", u"F1", u"F1", 0, keys::kF1},
    {"F10", u"F10", u"F10", 0, keys::kF10},
    {"F11", u"F11", u"F11", 0, keys::kF11},
    {"F12", u"F12", u"F12", 0, keys::kF12},
    {"shift F10", u"F10", u"F10", kShift, keys::functionKey(10, Modifier::shift)},
    {"alt F12", u"F12", u"F12", kAlt, keys::functionKey(12, Modifier::alt)},
    {"no F13", u"F13", u"F13", 0, std::nullopt},
    {"esc", u"Escape", u"Escape", 0, keys::kEsc},
    {"esc with alt is esc", u"Escape", u"Escape", kAlt, keys::kEsc},
    {"backspace", u"Backspace", u"Backspace", 0, keys::kBackspace},
    {"ctrl backspace", u"Backspace", u"Backspace", kCtrl, keys::kCtrlBackspace},
    {"alt backspace", u"Backspace", u"Backspace", kAlt, keys::kAltBackspace},
    {"tab", u"Tab", u"Tab", 0, keys::kTab},
    {"shift tab", u"Tab", u"Tab", kShift, keys::kShiftTab},
    {"ctrl tab", u"Tab", u"Tab", kCtrl, keys::kCtrlTab},
    {"enter", u"Enter", u"Enter", 0, keys::kEnter},
    {"the keypad's enter", u"Enter", u"NumpadEnter", 0, keys::kEnter},
    {"ctrl enter", u"Enter", u"Enter", kCtrl, keys::kCtrlEnter},
    {"alt enter", u"Enter", u"Enter", kAlt, keys::kAltEnter},
    {"ctrl break as browsers name it", u"Cancel", u"Pause", kCtrl, keys::kCtrlBreak},
    {"ctrl pause", u"Pause", u"Pause", kCtrl, keys::kCtrlBreak},
    {"pause alone is no key", u"Pause", u"Pause", 0, std::nullopt},
    {"ctrl print screen", u"PrintScreen", u"PrintScreen", kCtrl, keys::kCtrlPrintScreen},
    {"print screen alone is no key", u"PrintScreen", u"PrintScreen", 0, std::nullopt},
    // Characters, in code page 437, with their key's scan code where they are ASCII.
    {"a letter", u"a", u"KeyA", 0, KeyPress{'a', 30}},
    {"a capital", u"Q", u"KeyQ", kShift, KeyPress{'Q', 16}},
    {"a digit", u"7", u"Digit7", 0, KeyPress{'7', 8}},
    {"the keypad's digit", u"7", u"Numpad7", 0, KeyPress{'7', 8}},
    {"a blank", u" ", u"Space", 0, KeyPress{' ', 57}},
    {"a-umlaut, no scan code", u"\u00e4", u"Quote", 0, KeyPress{0x84, 0}},
    {"the house types 127", u"\u2302", u"", 0, KeyPress{0x7F, 0}},
    {"a character outside the code page", u"\u20ac", u"KeyE", 0, std::nullopt},
    {"a character beyond the basic plane", u"\U0001F600", u"", 0, std::nullopt},
    // Ctrl and Alt.
    {"ctrl t", u"t", u"KeyT", kCtrl, keys::kCtrlT},
    {"ctrl shift c", u"C", u"KeyC", kCtrl | kShift, keys::kCtrlC},
    {"ctrl with a letter of another script, by its key", u"\u0444", u"KeyA", kCtrl,
     keys::ctrlLetter('a')},
    {"ctrl space", u" ", u"Space", kCtrl, keys::kCtrl2},
    {"ctrl 2", u"2", u"Digit2", kCtrl, keys::kCtrl2},
    {"ctrl backslash", u"\\", u"Backslash", kCtrl, keys::kCtrlBackslash},
    {"ctrl right bracket", u"]", u"BracketRight", kCtrl, keys::kCtrlRightBracket},
    {"ctrl left bracket is esc", u"[", u"BracketLeft", kCtrl, KeyPress{27, 26}},
    {"ctrl 6", u"6", u"Digit6", kCtrl, keys::kCtrl6},
    {"ctrl minus", u"-", u"Minus", kCtrl, keys::kCtrlMinus},
    {"ctrl 1 is no key", u"1", u"Digit1", kCtrl, std::nullopt},
    {"alt x", u"x", u"KeyX", kAlt, keys::altKey('x')},
    {"alt 1", u"1", u"Digit1", kAlt, keys::altDigit('1')},
    {"alt 0", u"0", u"Digit0", kAlt, keys::altDigit('0')},
    {"alt minus", u"-", u"Minus", kAlt, keys::kAltMinus},
    {"alt equals", u"=", u"Equal", kAlt, keys::kAltEquals},
    {"alt comma", u",", u"Comma", kAlt, keys::altKey(',')},
    {"altgr types its character", u"@", u"Digit2", BrowserKey::altGraph | kCtrl | kAlt,
     KeyPress{'@', 3}},
    {"ctrl and alt with a character is altgr", u"\u00e4", u"KeyQ", kCtrl | kAlt, KeyPress{0x84, 0}},
    // Not the program's.
    {"shift alone", u"Shift", u"ShiftLeft", kShift, std::nullopt},
    {"a dead key", u"Dead", u"BracketRight", 0, std::nullopt},
    {"with the meta key", u"c", u"KeyC", BrowserKey::meta, std::nullopt},
    {"a key the PC lacks", u"AudioVolumeUp", u"AudioVolumeUp", 0, std::nullopt},
    {"unidentified", u"Unidentified", u"", 0, std::nullopt},
    {"ctrl full stop is no key", u".", u"Period", kCtrl, std::nullopt},
    // Text that came without a key press (a touch keyboard's input, a paste): each character
    // through the code page as typed, and one without a byte there a key that cannot be typed.
    {"text: a letter", u"k", u"", kText, KeyPress{'k', 37}},
    {"text: a-umlaut", u"\u00e4", u"", kText, KeyPress{0x84, 0}},
    {"text: a blank", u" ", u"", kText, KeyPress{' ', 57}},
    {"text: outside the code page", u"\u20ac", u"", kText, KeyPress{keys::kUntypable, 0}},
    {"text: beyond the basic plane", u"\U0001F600", u"", kText, KeyPress{keys::kUntypable, 0}},
    {"text: a control character is no command", u"\u0003", u"", kText,
     KeyPress{keys::kUntypable, 0}},
    {"text: a name is not a key", u"Enter", u"", kText, KeyPress{keys::kUntypable, 0}},
    {"text: modifiers do not make it a command", u"c", u"", kText | kCtrl, KeyPress{'c', 46}},
};

// A key named for the program has a case here (and a way in the key map), or is one that no
// browser reports.
TEST(BrowserKeysCases, MakeEveryNamedKey) {
  // Gathers what pcKeyOf returns, not what the rows expect, so a wrong expectation cannot make a
  // key look covered.
  std::vector<KeyPress> made;
  for (const Case& c : kCases) {
    // Rows that make no key are passed over; a key made by several rows, as kLeft is with and
    // without Shift, goes in each time.
    if (const std::optional<KeyPress> key = platform::pcKeyOf({c.key, c.code, c.modifiers})) {
      made.push_back(*key);
    }
  }
  // Compared with an empty list rather than tested for emptiness, so that a failure prints the
  // strings returned.
  EXPECT_EQ(testing_support::namedKeysAmiss(made, {}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Presses, BrowserKeys, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& named) {
                           // GoogleTest takes only letters, digits and underscores in these names
                           // and refuses duplicates.
                           std::string name;
                           for (const char* p = named.param.what; *p != 0; ++p) {
                             // Each other character becomes its own underscore: "text: a letter"
                             // turns into text__a_letter. The cast is needed because isalnum is
                             // undefined for a negative char.
                             name.push_back(std::isalnum(static_cast<unsigned char>(*p)) ? *p
                                                                                         : '_');
                           }
                           return name;
                         });

}  // namespace
