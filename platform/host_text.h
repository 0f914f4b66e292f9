#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Text crossing into the host and back: the program's strings are code page 437 bytes, the
// host's names and messages are UTF-8, each byte as its character in text (cp437Character):
// bytes below 127 are ASCII on both sides (the control characters included), 127 is the house
// U+2302 as the PC shows it (a host name with DEL has no code page 437 form), and the upper
// half maps onto the characters the PC shows for it (132 is U+00E4).

// The UTF-8 form of code page 437 text.
std::string hostText(std::string_view cp437);

// The UTF-8 character `bytes` starts with: the one reading of UTF-8 for the host's text and
// for the bytes typed at a terminal.
struct Utf8Character {
  enum class Kind {
    character,   // `point`, made of the first `length` bytes
    incomplete,  // the start of a character, all `length` bytes of it, the rest not there
    malformed,   // the first `length` bytes are no character: a byte that starts none, or the
                 // bytes of one that the next byte cuts short (an overlong form, a surrogate
                 // and a point beyond Unicode are cut short at their second byte)
  };
  Kind kind = Kind::malformed;
  char32_t point = 0;
  std::size_t length = 1;
};
Utf8Character utf8Character(std::string_view bytes);

// The code page 437 form of UTF-8 text, or nothing when it has none: a character outside the
// code page, or bytes that are not well-formed UTF-8 (overlong forms, surrogates, truncated
// sequences).
std::optional<std::string> programText(std::string_view utf8);

// A host directory (UTF-8) as diagnostics name it, in code page 437 with a '/' at its end: a
// character the code page lacks, or bytes that are not UTF-8, shown as '?'.
std::string shownDirectory(std::string_view hostPath);

}  // namespace platform
