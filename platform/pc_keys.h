#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

#include "platform/keyboard.h"

// Every key of the PC keyboard that the program knows, by name, as the keyboard delivers it
// (KeyPress: the character code, 0 for a key without one, and the scan code). The hosts'
// decoders make these from what their terminal or console reports; the line editor and the
// line input act on them. A new key is a name here and the places that act on it.
namespace platform::keys {

// The character code of the enhanced keyboard's separate cursor block: with a scan code it is
// the same key as the numeric pad's with that scan code (0xE0 alone is a typed character).
inline constexpr std::uint8_t kEnhancedPrefix = 0xE0;
// Character 253, which the keyboard delivers but the line editor takes without typing it.
inline constexpr std::uint8_t kUntypable = 253;

// Whether a key press is a key without a character, read by its scan code alone.
constexpr bool withoutCharacter(KeyPress key) {
  return key.character == 0 || (key.character == kEnhancedPrefix && key.scanCode != 0);
}

// The modifier a key's code carries. The PC has one code for a key alone and one with each of
// Shift, Ctrl and Alt; where several are held, Alt goes before Ctrl and Ctrl before Shift.
enum class Modifier { none, shift, ctrl, alt };

constexpr Modifier strongest(bool shift, bool ctrl, bool alt) {
  return alt ? Modifier::alt : ctrl ? Modifier::ctrl : shift ? Modifier::shift : Modifier::none;
}

// The scan codes of the US layout's keys by the ASCII character they type: letters in both
// cases, digits with the signs above them, the punctuation keys and the space bar; 0 for a
// character no key types alone.
inline constexpr std::array<std::uint8_t, 128> kScanCodes = [] {
  std::array<std::uint8_t, 128> t{};
  const char* letters = "abcdefghijklmnopqrstuvwxyz";
  const std::uint8_t letterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                       49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  for (int i = 0; i < 26; ++i) {
    t[static_cast<std::uint8_t>(letters[i])] = letterScan[i];
    t[static_cast<std::size_t>(letters[i] - 'a' + 'A')] = letterScan[i];
  }
  const char* digits = "1234567890";
  const char* shifted = "!@#$%^&*()";
  for (int i = 0; i < 10; ++i) {
    t[static_cast<std::uint8_t>(digits[i])] = static_cast<std::uint8_t>(2 + i);
    t[static_cast<std::uint8_t>(shifted[i])] = static_cast<std::uint8_t>(2 + i);
  }
  const char* pairs[] = {"-_\x0c", "=+\x0d",  "[{\x1a", "]}\x1b", ";:\x27", "'\"\x28",
                         "`~\x29", "\\|\x2b", ",<\x33", ".>\x34", "/?\x35"};
  for (const char* p : pairs) {
    t[static_cast<std::uint8_t>(p[0])] = static_cast<std::uint8_t>(p[2]);
    t[static_cast<std::uint8_t>(p[1])] = static_cast<std::uint8_t>(p[2]);
  }
  t[' '] = 57;
  return t;
}();

constexpr std::uint8_t scanCodeOf(std::uint8_t ascii) {
  return ascii < kScanCodes.size() ? kScanCodes[ascii] : std::uint8_t{0};
}

// A character typed on its key: the character with the key's scan code (none beyond ASCII).
constexpr KeyPress typed(std::uint8_t character) { return {character, scanCodeOf(character)}; }
// Ctrl with a letter: the control character of the letter, on the letter's key.
constexpr KeyPress ctrlLetter(char letter) {
  return {static_cast<std::uint8_t>((letter | 0x20) - 'a' + 1),
          scanCodeOf(static_cast<std::uint8_t>(letter))};
}
// Alt with a letter or punctuation key: no character, the key's scan code (the top row's
// digits, minus and equals have codes of their own with Alt).
constexpr KeyPress altKey(char character) {
  return {0, scanCodeOf(static_cast<std::uint8_t>(character))};
}
// Alt with a digit of the top row: 1 to 9 and 0 have codes of their own, 120 to 129.
constexpr KeyPress altDigit(char digit) {
  return {0, static_cast<std::uint8_t>(digit == '0' ? 129 : 120 + (digit - '1'))};
}

// Keys with a character, and the variants of theirs that the PC tells apart.
inline constexpr KeyPress kEsc{27, 1};
inline constexpr KeyPress kBackspace{8, 14};
inline constexpr KeyPress kCtrlBackspace{127, 14};
inline constexpr KeyPress kAltBackspace{0, 14};
inline constexpr KeyPress kTab{9, 15};
inline constexpr KeyPress kShiftTab{0, 15};
inline constexpr KeyPress kCtrlTab{0, 148};
inline constexpr KeyPress kEnter{13, 28};
inline constexpr KeyPress kCtrlEnter{10, 28};
inline constexpr KeyPress kAltEnter{0, 28};
inline constexpr KeyPress kAltMinus{0, 130};
inline constexpr KeyPress kAltEquals{0, 131};
// Ctrl with the keys whose control characters are no letters'.
inline constexpr KeyPress kCtrl2{0, 3};  // Ctrl-@, Ctrl-Space: NUL has no character code
inline constexpr KeyPress kCtrlBackslash{28, 43};
inline constexpr KeyPress kCtrlRightBracket{29, 27};
inline constexpr KeyPress kCtrl6{30, 7};       // Ctrl-^
inline constexpr KeyPress kCtrlMinus{31, 12};  // Ctrl-_
inline constexpr KeyPress kCtrlPrintScreen{0, 114};
// The letters the program's keys use.
inline constexpr KeyPress kCtrlC = ctrlLetter('c');
inline constexpr KeyPress kCtrlT = ctrlLetter('t');
// Ctrl-Break: no character and no scan code.
inline constexpr KeyPress kCtrlBreak{0, 0};

// Alt with the key that types a printable ASCII character alone: a letter or a punctuation
// key its scan code alone, the top row's digits, minus and equals their codes of their own.
// Nothing for a character no key types alone (the space bar has no Alt code either).
constexpr std::optional<KeyPress> altCharacter(std::uint8_t ascii) {
  if (ascii >= '0' && ascii <= '9') return altDigit(static_cast<char>(ascii));
  if (ascii == '-') return kAltMinus;
  if (ascii == '=') return kAltEquals;
  if (ascii > 0x20 && ascii < 0x7F && scanCodeOf(ascii) != 0) {
    return altKey(static_cast<char>(ascii));
  }
  return std::nullopt;
}

// The cursor and editing keys, in the order of kBlockCodes; `count` is how many there are.
enum class Block { up, down, left, right, home, end, insert, del, pageUp, pageDown, count };

// The codes of the cursor and editing keys, one row a key in the order of Block: alone (Shift
// leaves the code as it is), with Ctrl and with Alt.
struct BlockCodes {
  Block key;
  std::string_view name;
  std::uint8_t plain, ctrl, alt;
};
inline constexpr BlockCodes kBlockCodes[] = {
    {Block::up, "Up", 72, 141, 152},       {Block::down, "Down", 80, 145, 160},
    {Block::left, "Left", 75, 115, 155},   {Block::right, "Right", 77, 116, 157},
    {Block::home, "Home", 71, 119, 151},   {Block::end, "End", 79, 117, 159},
    {Block::insert, "Ins", 82, 146, 162},  {Block::del, "Del", 83, 147, 163},
    {Block::pageUp, "PgUp", 73, 132, 153}, {Block::pageDown, "PgDn", 81, 118, 161},
};
inline constexpr std::size_t kBlockKeyCount = static_cast<std::size_t>(Block::count);
static_assert(std::size(kBlockCodes) == kBlockKeyCount, "a row of kBlockCodes for every Block");
static_assert(
    [] {
      for (std::size_t i = 0; i < kBlockKeyCount; ++i) {
        if (kBlockCodes[i].key != static_cast<Block>(i)) return false;
      }
      return true;
    }(),
    "kBlockCodes in the order of Block");

// A key of the cursor and editing block with a modifier (Shift leaves the code as it is).
constexpr KeyPress blockKey(Block key, Modifier modifier) {
  const BlockCodes& codes = kBlockCodes[static_cast<std::size_t>(key)];
  return {0, modifier == Modifier::alt    ? codes.alt
             : modifier == Modifier::ctrl ? codes.ctrl
                                          : codes.plain};
}

// Whether a host's tables of the block's keys (arrays of rows with a member `key`) together
// name every key of the block. Each host's key map asserts it of its tables, so that a key
// added to Block without its row there fails to build.
template <typename... Tables>
constexpr bool namesEveryBlockKey(const Tables&... tables) {
  bool named[kBlockKeyCount] = {};
  const auto mark = [&named](const auto& table) {
    for (const auto& row : table) named[static_cast<std::size_t>(row.key)] = true;
  };
  (mark(tables), ...);
  for (bool n : named) {
    if (!n) return false;
  }
  return true;
}

// Function key F`n` (1 to 12) with a modifier.
constexpr KeyPress functionKey(int n, Modifier modifier) {
  const int i = static_cast<int>(modifier);
  if (n <= 10) {
    constexpr int first[] = {59, 84, 94, 104};  // F1 alone, with Shift, Ctrl, Alt
    return {0, static_cast<std::uint8_t>(first[i] + n - 1)};
  }
  constexpr int first[] = {133, 135, 137, 139};  // F11
  return {0, static_cast<std::uint8_t>(first[i] + n - 11)};
}

inline constexpr KeyPress kUp = blockKey(Block::up, Modifier::none);
inline constexpr KeyPress kDown = blockKey(Block::down, Modifier::none);
inline constexpr KeyPress kLeft = blockKey(Block::left, Modifier::none);
inline constexpr KeyPress kRight = blockKey(Block::right, Modifier::none);
inline constexpr KeyPress kHome = blockKey(Block::home, Modifier::none);
inline constexpr KeyPress kEnd = blockKey(Block::end, Modifier::none);
inline constexpr KeyPress kIns = blockKey(Block::insert, Modifier::none);
inline constexpr KeyPress kDel = blockKey(Block::del, Modifier::none);
inline constexpr KeyPress kPgUp = blockKey(Block::pageUp, Modifier::none);
inline constexpr KeyPress kPgDn = blockKey(Block::pageDown, Modifier::none);
inline constexpr KeyPress kCtrlUp = blockKey(Block::up, Modifier::ctrl);
inline constexpr KeyPress kCtrlLeft = blockKey(Block::left, Modifier::ctrl);
inline constexpr KeyPress kCtrlRight = blockKey(Block::right, Modifier::ctrl);
inline constexpr KeyPress kCtrlHome = blockKey(Block::home, Modifier::ctrl);
inline constexpr KeyPress kCtrlEnd = blockKey(Block::end, Modifier::ctrl);
inline constexpr KeyPress kCtrlPgUp = blockKey(Block::pageUp, Modifier::ctrl);
inline constexpr KeyPress kCtrlPgDn = blockKey(Block::pageDown, Modifier::ctrl);
inline constexpr KeyPress kF1 = functionKey(1, Modifier::none);
inline constexpr KeyPress kF10 = functionKey(10, Modifier::none);
inline constexpr KeyPress kF11 = functionKey(11, Modifier::none);
inline constexpr KeyPress kF12 = functionKey(12, Modifier::none);

// A key this header names, with the name the tests give it.
struct NamedKey {
  std::string_view name;
  KeyPress key;
};

// Every key named above, once: each key of the block alone (from kBlockCodes, so that a new one
// is here by itself) and every constant of a key. Each host's key map test checks that its host
// makes every one of these it can, and says which it cannot and why; a new constant above
// belongs here too.
inline constexpr auto kNamedKeys = [] {
  constexpr NamedKey kConstants[] = {
      {"Esc", kEsc},
      {"Backspace", kBackspace},
      {"Ctrl-Backspace", kCtrlBackspace},
      {"Alt-Backspace", kAltBackspace},
      {"Tab", kTab},
      {"Shift-Tab", kShiftTab},
      {"Ctrl-Tab", kCtrlTab},
      {"Enter", kEnter},
      {"Ctrl-Enter", kCtrlEnter},
      {"Alt-Enter", kAltEnter},
      {"Alt-Minus", kAltMinus},
      {"Alt-Equals", kAltEquals},
      {"Ctrl-2", kCtrl2},
      {"Ctrl-Backslash", kCtrlBackslash},
      {"Ctrl-RightBracket", kCtrlRightBracket},
      {"Ctrl-6", kCtrl6},
      {"Ctrl-Minus", kCtrlMinus},
      {"Ctrl-PrintScreen", kCtrlPrintScreen},
      {"Ctrl-C", kCtrlC},
      {"Ctrl-T", kCtrlT},
      {"Ctrl-Break", kCtrlBreak},
      {"Ctrl-Up", kCtrlUp},
      {"Ctrl-Left", kCtrlLeft},
      {"Ctrl-Right", kCtrlRight},
      {"Ctrl-Home", kCtrlHome},
      {"Ctrl-End", kCtrlEnd},
      {"Ctrl-PgUp", kCtrlPgUp},
      {"Ctrl-PgDn", kCtrlPgDn},
      {"F1", kF1},
      {"F10", kF10},
      {"F11", kF11},
      {"F12", kF12},
  };
  std::array<NamedKey, kBlockKeyCount + std::size(kConstants)> all{};
  std::size_t n = 0;
  for (const BlockCodes& codes : kBlockCodes) {
    all[n++] = {codes.name, blockKey(codes.key, Modifier::none)};
  }
  for (const NamedKey& named : kConstants) all[n++] = named;
  return all;
}();

}  // namespace platform::keys
