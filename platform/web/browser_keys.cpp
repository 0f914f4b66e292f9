/*
 * Maps one browser key event to a PC key press by trying readings in a fixed order, the first that
 * fits deciding. pcKeyOf takes text first, then keys known by name, and last the keys whose value
 * is a character, which go to a helper for Ctrl, Alt or plain typing. The Ctrl and Alt helpers go
 * by the character first and by the physical key after it, so shortcuts work on layouts without
 * Latin letters too. No state is kept between presses.
 */
#include "platform/web/browser_keys.h"

#include "platform/cp437.h"
#include "platform/pc_keys.h"

namespace platform {

namespace {

using keys::Block;
using keys::Modifier;

struct NamedBlockKey {
  std::u16string_view name;
  Block key;
};

constexpr NamedBlockKey kBlockKeys[] = {
    {u"ArrowUp", Block::up},        {u"ArrowDown", Block::down}, {u"ArrowLeft", Block::left},
    {u"ArrowRight", Block::right},  {u"Home", Block::home},      {u"End", Block::end},
    {u"Insert", Block::insert},     {u"Delete", Block::del},     {u"PageUp", Block::pageUp},
    {u"PageDown", Block::pageDown},
};
// A block key missing from the table stops the build; at run time its name would be dropped as
// unknown.
static_assert(keys::namesEveryBlockKey(kBlockKeys), "a key of the block without its browser name");

// The one code point of a key value that is a character, or 0 (a name, or several).
char32_t characterOf(std::u16string_view key) {
  if (key.size() == 1) {
    const char16_t unit = key[0];
    // Half of a surrogate pair on its own is no character.
    return unit >= 0xD800 && unit <= 0xDFFF ? 0 : unit;
  }
  if (key.size() == 2 && key[0] >= 0xD800 && key[0] <= 0xDBFF && key[1] >= 0xDC00 &&
      key[1] <= 0xDFFF) {
    // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(key[0]) - 0xD800) << 10) + (key[1] - 0xDC00);
  }
  return 0;
}

// The function key a name stands for ("F1" to "F12"), or 0.
int functionKeyNumber(std::u16string_view key) {
  // At most two digits get through, and a lone "F" is left to be the letter.
  if (key.size() < 2 || key.size() > 3 || key[0] != u'F') return 0;
  int n = 0;
  for (std::size_t i = 1; i < key.size(); ++i) {
    if (key[i] < u'0' || key[i] > u'9') return 0;
    n = n * 10 + (key[i] - u'0');
  }
  return n >= 1 && n <= 12 ? n : 0;
}

// The ASCII letter of the physical key ("KeyQ" is q), for layouts whose letters are not Latin.
char letterOfCode(std::u16string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == u"Key" && code[3] >= u'A' && code[3] <= u'Z') {
    return static_cast<char>(code[3] - u'A' + 'a');
  }
  return 0;
}

// ASCII only, so withCtrl can narrow such a character to char without loss.
bool isLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

std::optional<KeyPress> typedCharacter(char32_t character) {
  const std::optional<std::uint8_t> byte = cp437Typed(character);
  if (!byte) return std::nullopt;
  return keys::typed(*byte);
}

// A Cyrillic letter typed on the key "KeyC" matches no case here and ends as Ctrl-C through its
// physical key.
std::optional<KeyPress> withCtrl(char32_t character, std::u16string_view code) {
  if (isLetter(character)) return keys::ctrlLetter(static_cast<char>(character));
  switch (character) {
    // Both characters of a US key are listed where Shift may be held as well: "2" and "@" are one
    // key there, as are "6" and "^", "-" and "_".
    case U'2':
    case U'@':
    case U' ':
      return keys::kCtrl2;
    case U'\\':
      return keys::kCtrlBackslash;
    case U']':
      return keys::kCtrlRightBracket;
    case U'[':
      // Ctrl-[ is the Escape character, 27, but keeps the scan code of the bracket key.
      return KeyPress{27, keys::scanCodeOf('[')};
    case U'6':
    case U'^':
      return keys::kCtrl6;
    case U'-':
    case U'_':
      return keys::kCtrlMinus;
    default:
      break;
  }
  if (const char letter = letterOfCode(code); letter != 0) return keys::ctrlLetter(letter);
  return std::nullopt;
}

std::optional<KeyPress> withAlt(char32_t character, std::u16string_view code) {
  // Without the range check the cast would fold other characters onto ASCII: U+0142 would become
  // 0x42, "B".
  const std::optional<KeyPress> ascii =
      character < 0x80 ? keys::altCharacter(static_cast<std::uint8_t>(character)) : std::nullopt;
  if (ascii) return ascii;
  if (const char letter = letterOfCode(code); letter != 0) return keys::altKey(letter);
  // With no Alt code by character or by key, the character is typed as if Alt were not held.
  return typedCharacter(character);
}

}  // namespace

std::optional<KeyPress> pcKeyOf(const BrowserKey& key) {
  // Text is settled before any modifier is looked at, and always gives a key press. A value of
  // several characters counts as 0 here and so, like a control character, becomes kUntypable.
  if ((key.modifiers & BrowserKey::text) != 0) {
    const char32_t character = characterOf(key.key);
    const std::optional<KeyPress> typed =
        character >= 0x20 ? typedCharacter(character) : std::nullopt;
    return typed ? *typed : KeyPress{keys::kUntypable, 0};
  }
  const bool shift = (key.modifiers & BrowserKey::shift) != 0;
  const bool ctrl = (key.modifiers & BrowserKey::ctrl) != 0;
  const bool alt = (key.modifiers & BrowserKey::alt) != 0;
  if ((key.modifiers & BrowserKey::meta) != 0) return std::nullopt;
  // Block and function keys take a single modifier; the named keys after them test the flags
  // themselves.
  const Modifier modifier = keys::strongest(shift, ctrl, alt);
  const std::u16string_view name = key.key;

  for (const NamedBlockKey& block : kBlockKeys) {
    if (block.name == name) return keys::blockKey(block.key, modifier);
  }
  if (const int n = functionKeyNumber(name); n != 0) return keys::functionKey(n, modifier);
  if (name == u"Escape") return keys::kEsc;
  if (name == u"Backspace") {
    // Alt wins over Ctrl, here and for Enter.
    return alt ? keys::kAltBackspace : ctrl ? keys::kCtrlBackspace : keys::kBackspace;
  }
  if (name == u"Tab") {
    // Shift or Alt wins over Ctrl, so Ctrl-Shift-Tab is Shift-Tab.
    return alt || shift ? keys::kShiftTab : ctrl ? keys::kCtrlTab : keys::kTab;
  }
  if (name == u"Enter") return alt ? keys::kAltEnter : ctrl ? keys::kCtrlEnter : keys::kEnter;
  // Ctrl with Pause is Ctrl-Break; browsers name it Cancel.
  if (name == u"Cancel" || (name == u"Pause" && ctrl)) return keys::kCtrlBreak;
  // Without Ctrl, PrintScreen and Pause fall through to the test for names below and give nothing.
  if (name == u"PrintScreen" && ctrl) return keys::kCtrlPrintScreen;

  const char32_t character = characterOf(name);
  if (character == 0) return std::nullopt;  // a name of a key the PC has no code for
  // AltGr types the characters of many layouts; browsers report it as Ctrl and Alt together
  // on some systems.
  if ((key.modifiers & BrowserKey::altGraph) != 0 || (ctrl && alt)) {
    // This has to come before the Ctrl and Alt cases: an "@" typed with AltGr and reported as Ctrl
    // and Alt would otherwise become Ctrl-2.
    return typedCharacter(character);
  }
  if (ctrl) return withCtrl(character, key.code);
  if (alt) return withAlt(character, key.code);
  // Shift needs no step of its own, as the browser's value is already the shifted character.
  return typedCharacter(character);
}

}  // namespace platform
