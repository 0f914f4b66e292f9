#include "platform/windows/console_key_map.h"

#include <array>
#include <cstdint>

#include "platform/windows/wide_text.h"

namespace platform {

namespace {

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// A key with a code of its own in each modifier state. A code with `character` set is that
// character with the key's scan code; otherwise it is a key without a character ({0, code}).
struct Code {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
};
struct KeyCodes {
  WORD vk;
  Code plain, shift, ctrl, alt;
};

constexpr Code key(int scan) { return {0, static_cast<std::uint8_t>(scan)}; }
constexpr Code withCharacter(int character, int scan) {
  return {static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scan)};
}

// The PC's codes for the keys that are not plain characters. Shift leaves the cursor keys as
// they are; Alt goes before Ctrl, Ctrl before Shift. Alt-Tab and Alt-Esc only reach a console
// program as what the terminal under it made of Esc Tab and Esc Esc: Shift-Tab and Esc.
constexpr KeyCodes kKeys[] = {
    //           plain                 shift                 ctrl                  alt
    {VK_UP, key(72), key(72), key(141), key(152)},
    {VK_DOWN, key(80), key(80), key(145), key(160)},
    {VK_LEFT, key(75), key(75), key(115), key(155)},
    {VK_RIGHT, key(77), key(77), key(116), key(157)},
    {VK_HOME, key(71), key(71), key(119), key(151)},
    {VK_END, key(79), key(79), key(117), key(159)},
    {VK_INSERT, key(82), key(82), key(146), key(162)},
    {VK_DELETE, key(83), key(83), key(147), key(163)},
    {VK_PRIOR, key(73), key(73), key(132), key(153)},
    {VK_NEXT, key(81), key(81), key(118), key(161)},
    {VK_F1, key(59), key(84), key(94), key(104)},
    {VK_F2, key(60), key(85), key(95), key(105)},
    {VK_F3, key(61), key(86), key(96), key(106)},
    {VK_F4, key(62), key(87), key(97), key(107)},
    {VK_F5, key(63), key(88), key(98), key(108)},
    {VK_F6, key(64), key(89), key(99), key(109)},
    {VK_F7, key(65), key(90), key(100), key(110)},
    {VK_F8, key(66), key(91), key(101), key(111)},
    {VK_F9, key(67), key(92), key(102), key(112)},
    {VK_F10, key(68), key(93), key(103), key(113)},
    {VK_F11, key(133), key(135), key(137), key(139)},
    {VK_F12, key(134), key(136), key(138), key(140)},
    {VK_ESCAPE, withCharacter(27, 1), withCharacter(27, 1), withCharacter(27, 1),
     withCharacter(27, 1)},
    {VK_BACK, withCharacter(8, 14), withCharacter(8, 14), withCharacter(127, 14), key(14)},
    {VK_TAB, withCharacter(9, 15), key(15), key(148), key(15)},
    {VK_RETURN, withCharacter(13, 28), withCharacter(13, 28), withCharacter(10, 28), key(28)},
};

// Keys that only change the state of others.
bool isModifierKey(WORD vk) {
  switch (vk) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

KeyPress pressOf(Code code) { return {code.character, code.scan}; }

// A character typed: its code page 437 byte with the key's scan code. Characters above ASCII
// carry no scan code, as the PC's national characters do not (224 with a scan code would read
// as a key of the separate cursor block).
std::optional<KeyPress> typed(wchar_t character, WORD scan) {
  const std::optional<std::uint8_t> byte = typedByte(character);
  if (!byte) return std::nullopt;
  if (*byte >= 0x80) return KeyPress{*byte, 0};
  return KeyPress{*byte, static_cast<std::uint8_t>(scan & 0xFF)};
}

// The scan code of a key pressed with Alt: the record's, or the layout's for the key.
std::uint8_t altScan(const KEY_EVENT_RECORD& event) {
  WORD scan = event.wVirtualScanCode;
  if (scan == 0) scan = static_cast<WORD>(MapVirtualKeyW(event.wVirtualKeyCode, MAPVK_VK_TO_VSC));
  return static_cast<std::uint8_t>(scan & 0xFF);
}

std::optional<KeyPress> altKey(const KEY_EVENT_RECORD& event) {
  const WORD vk = event.wVirtualKeyCode;
  const wchar_t character = event.uChar.UnicodeChar;
  if (vk >= 'A' && vk <= 'Z') return KeyPress{0, altScan(event)};
  if (vk >= '1' && vk <= '9') return KeyPress{0, static_cast<std::uint8_t>(120 + (vk - '1'))};
  if (vk == '0') return KeyPress{0, 129};
  if (vk == VK_OEM_MINUS) return KeyPress{0, 130};
  if (vk == VK_OEM_PLUS) return KeyPress{0, 131};
  // Alt with the keypad's digits enters a character by its number, which comes with the
  // release of Alt; the digits themselves are no keys.
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return std::nullopt;
  if (character > 0x20 && character < 0x7F && event.wVirtualScanCode != 0) {
    return KeyPress{0, altScan(event)};
  }
  return typed(character, event.wVirtualScanCode);
}

std::optional<KeyPress> ctrlKey(const KEY_EVENT_RECORD& event) {
  const WORD vk = event.wVirtualKeyCode;
  const wchar_t character = event.uChar.UnicodeChar;
  if (vk == '2') return KeyPress{0, 3};                     // Ctrl-2, Ctrl-@
  if (vk == '6' && character == 0) return KeyPress{30, 7};  // Ctrl-6, Ctrl-^
  if (character == 0) return std::nullopt;
  return typed(character, event.wVirtualScanCode);
}

}  // namespace

std::optional<KeyPress> mapKeyEvent(const KEY_EVENT_RECORD& event) {
  const WORD vk = event.wVirtualKeyCode;
  const wchar_t character = event.uChar.UnicodeChar;
  if (!event.bKeyDown) {
    // The character of an Alt-keypad entry comes with the release of Alt.
    if (vk == VK_MENU && character != 0) return typed(character, 0);
    return std::nullopt;
  }
  if (vk == 0) {
    // A character without a key (typed in another script, pasted, composed): Delete from a
    // terminal is Backspace.
    if (character == 0x7F) return KeyPress{8, 14};
    return typed(character, 0);
  }
  if (isModifierKey(vk) || vk == VK_CANCEL) return std::nullopt;

  const DWORD state = event.dwControlKeyState;
  Modifiers m;
  m.shift = (state & SHIFT_PRESSED) != 0;
  m.ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  m.alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  // AltGr (Ctrl and Alt together) types the characters of many layouts: a printable character
  // with both held is that character.
  if (m.ctrl && m.alt && character >= 0x20 && character != 0x7F) {
    return typed(character, event.wVirtualScanCode);
  }

  for (const KeyCodes& codes : kKeys) {
    if (codes.vk != vk) continue;
    return pressOf(m.alt ? codes.alt : m.ctrl ? codes.ctrl : m.shift ? codes.shift : codes.plain);
  }
  if (m.alt) return altKey(event);
  if (m.ctrl) return ctrlKey(event);
  if (character == 0) return std::nullopt;
  return typed(character, event.wVirtualScanCode);
}

}  // namespace platform
