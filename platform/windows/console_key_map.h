#pragma once

#include <optional>

#include "platform/keyboard.h"
#include "platform/windows/win32.h"

namespace platform {

// The PC key press for one key event of the console's input: the character in code page 437
// and the PC scan code, with the codes the PC gives the cursor, editing and function keys
// alone and with Shift, Ctrl and Alt. Empty for an event that is no key press of its own:
// releases, the modifier keys themselves, keys the PC has no code for, characters without a
// code page 437 form. Ctrl-Break is left to the console's control event (see ConsoleControl).
// The repeat count is the caller's. Pure.
std::optional<KeyPress> mapKeyEvent(const KEY_EVENT_RECORD& event);

}  // namespace platform
