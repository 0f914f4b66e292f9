#include "platform/windows/console_key_map.h"

#include <cstdint>

#include "platform/pc_keys.h"
#include "platform/windows/wide_text.h"

namespace platform {

namespace {

using keys::Block;
using keys::Modifier;

// The cursor and editing keys, each with its code in every modifier state (pc_keys.h).
struct BlockKey {
  WORD vk;
  Block key;
};
constexpr BlockKey kBlockKeys[] = {
    {VK_UP, Block::up},         {VK_DOWN, Block::down},  {VK_LEFT, Block::left},
    {VK_RIGHT, Block::right},   {VK_HOME, Block::home},  {VK_END, Block::end},
    {VK_INSERT, Block::insert}, {VK_DELETE, Block::del}, {VK_PRIOR, Block::pageUp},
    {VK_NEXT, Block::pageDown},
};
static_assert(keys::namesEveryBlockKey(kBlockKeys), "a key of the block without its virtual key");

// The keys with a character that have codes of their own with the modifiers. Alt-Tab and
// Alt-Esc only reach a console program as what the terminal under it made of Esc Tab and
// Esc Esc: Shift-Tab and Esc.
struct KeyCodes {
  WORD vk;
  KeyPress plain, shift, ctrl, alt;
};
constexpr KeyCodes kCharacterKeys[] = {
    //           plain            shift            ctrl                  alt
    {VK_ESCAPE, keys::kEsc, keys::kEsc, keys::kEsc, keys::kEsc},
    {VK_BACK, keys::kBackspace, keys::kBackspace, keys::kCtrlBackspace, keys::kAltBackspace},
    {VK_TAB, keys::kTab, keys::kShiftTab, keys::kCtrlTab, keys::kShiftTab},
    {VK_RETURN, keys::kEnter, keys::kEnter, keys::kCtrlEnter, keys::kAltEnter},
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
  if (vk >= '0' && vk <= '9') return keys::altDigit(static_cast<char>(vk));
  if (vk == VK_OEM_MINUS) return keys::kAltMinus;
  if (vk == VK_OEM_PLUS) return keys::kAltEquals;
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
  if (vk == '2') return keys::kCtrl2;                    // Ctrl-@ too
  if (vk == '6' && character == 0) return keys::kCtrl6;  // Ctrl-^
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
    if (character == 0x7F) return keys::kBackspace;
    return typed(character, 0);
  }
  if (isModifierKey(vk) || vk == VK_CANCEL) return std::nullopt;

  const DWORD state = event.dwControlKeyState;
  const bool shift = (state & SHIFT_PRESSED) != 0;
  const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  // AltGr (Ctrl and Alt together) types the characters of many layouts: a printable character
  // with both held is that character.
  if (ctrl && alt && character >= 0x20 && character != 0x7F) {
    return typed(character, event.wVirtualScanCode);
  }

  const Modifier modifier = keys::strongest(shift, ctrl, alt);
  for (const BlockKey& block : kBlockKeys) {
    if (block.vk == vk) return keys::blockKey(block.key, modifier);
  }
  if (vk >= VK_F1 && vk <= VK_F12) return keys::functionKey(vk - VK_F1 + 1, modifier);
  for (const KeyCodes& codes : kCharacterKeys) {
    if (codes.vk != vk) continue;
    switch (modifier) {
      case Modifier::none:
        return codes.plain;
      case Modifier::shift:
        return codes.shift;
      case Modifier::ctrl:
        return codes.ctrl;
      case Modifier::alt:
        return codes.alt;
    }
  }
  if (alt) return altKey(event);
  if (ctrl) return ctrlKey(event);
  if (character == 0) return std::nullopt;
  return typed(character, event.wVirtualScanCode);
}

}  // namespace platform
