#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/text_screen.h"
#include "runtime/message_table.h"

namespace console {

// What reading a number from a text found.
struct ParsedNumber {
  float value = 0.0f;
  // Where reading stopped: after the number and its type suffix. A decimal number has already
  // looked through the blanks, TABs, CRs and LFs behind it.
  std::size_t end = 0;
  // The first byte at or after `end` that is not a blank, TAB or LF; the text's size when
  // there is none (the end of the text terminates the number).
  std::size_t terminator = 0;
  // 0, or the run-time error the reading meets: error::overflow or error::typeMismatch.
  int error = 0;
};

// The text form of singles: the printed form of every number the program shows, and the
// reading of a typed number.
//
// Printed form: a sign position ("-" or a blank), at most 7 significant digits, plain notation
// (".5", "2.5", "1234567") or exponent notation ("1.234568E+07"), at most 13 characters.
// Reading: decimal numbers with blanks allowed inside, "E"/"D" exponents, the type suffixes
// "!", "#", "%" and "&", and whole numbers written with "&H", "&O" or "&".
namespace number_text {

inline constexpr std::size_t kMaxTextLength = 13;

// The printed form of x without the trailing blank. Never fails.
std::string format(float x);

// Prints x as one item (its text and one blank) on the screen, then ends the line if asked.
void printNumber(TextScreen& screen, float x, bool lineEnd);

// Reads a number from `text` at `start` (clamped to the text). Pure: an error is reported in
// the result, never raised.
ParsedNumber read(std::string_view text, std::size_t start) noexcept;

}  // namespace number_text

}  // namespace console
