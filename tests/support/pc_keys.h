/*
 * Constant key presses for tests to share. Keys that yield no character carry 0 and are told apart
 * by scan code alone, so comparing only the character would confuse them.
 */
#pragma once

#include "platform/keyboard.h"

// Key presses as the PC keyboard delivers them: {character, scan code}.
namespace testing_support::keys {

using platform::KeyPress;

inline constexpr KeyPress kEnter{13, 28};
inline constexpr KeyPress kBackspace{8, 14};
inline constexpr KeyPress kEsc{27, 1};
inline constexpr KeyPress kTab{9, 15};
// Control with a letter gives its place in the alphabet: C is 3, T is 20.
inline constexpr KeyPress kCtrlC{3, 46};
inline constexpr KeyPress kCtrlBreak{0, 0};
inline constexpr KeyPress kCtrlT{20, 20};
inline constexpr KeyPress kLeft{0, 75};
inline constexpr KeyPress kRight{0, 77};
inline constexpr KeyPress kUp{0, 72};
inline constexpr KeyPress kHome{0, 71};
inline constexpr KeyPress kEnd{0, 79};
inline constexpr KeyPress kIns{0, 82};
inline constexpr KeyPress kDel{0, 83};
inline constexpr KeyPress kCtrlLeft{0, 115};
inline constexpr KeyPress kCtrlRight{0, 116};
inline constexpr KeyPress kCtrlEnd{0, 117};
inline constexpr KeyPress kF1{0, 59};
inline constexpr KeyPress kCtrlUp{0, 141};

}  // namespace testing_support::keys
