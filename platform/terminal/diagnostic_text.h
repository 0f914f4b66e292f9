#pragma once

#include <string>
#include <string_view>

#include "platform/terminal/glyph_set.h"

namespace platform {

// The form of a diagnostic line, which goes to standard error and so to a terminal: the
// host's form of its text, with each control byte (0x00-0x1F) written as its glyph in the
// locale's set `glyphs`, or as \xNN where the set lacks it, never as itself.
std::string hostDiagnostic(std::string_view cp437, const GlyphSet& glyphs);

// Text the host gave (an argument of the command line, in the set of `glyphs`) as a diagnostic
// line shows it, by the same rule: each character that has a code page 437 form as
// hostDiagnostic() shows that form, and every other byte (of a character the code page lacks,
// or one that is no character of the set) as \xNN.
std::string shownHostText(std::string_view text, const GlyphSet& glyphs);

}  // namespace platform
