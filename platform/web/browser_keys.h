#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/keyboard.h"

namespace platform {

// A key press as the browser reports it (a keydown event): the key's value (a character, or a
// name such as "ArrowLeft"), the physical key ("KeyA"), and the modifiers held. With `text`,
// the key is one character of text that came without a key press of its own (an input event
// of a touch screen's keyboard or an input method, a paste).
struct BrowserKey {
  enum Modifier : unsigned { shift = 1, ctrl = 2, alt = 4, meta = 8, altGraph = 16, text = 32 };
  std::u16string key;
  std::u16string code;
  unsigned modifiers = 0;
};

// The PC key press for a browser's key press: the cursor, editing and function keys with the
// PC's codes alone and with Shift, Ctrl and Alt; a character in code page 437 with its key's
// scan code (none beyond ASCII); Ctrl with a letter its control character; Alt with a letter,
// a digit or a punctuation key the PC's code for it; Ctrl with Pause (Cancel) Ctrl-Break. A
// character typed with AltGr (or Ctrl and Alt together) is that character. Empty for a press
// that is no PC key: the modifier keys themselves, a dead key, keys held with the Meta key
// (the browser's and the system's), characters without a code page 437 form. A character of
// text is its code page 437 byte, as a terminal's typed character is, and one that has none
// (or a control character) a key that cannot be typed (keys::kUntypable). Pure.
std::optional<KeyPress> pcKeyOf(const BrowserKey& key);

}  // namespace platform
