#pragma once

#include <string>
#include <string_view>

#include "platform/terminal/glyph_set.h"

namespace platform {

// The form of a diagnostic line, which goes to standard error and so to a terminal: the
// host's form of its text, with each control byte (0x00-0x1F) written as its glyph in the
// locale's set `glyphs`, or as \xNN where the set lacks it, never as itself.
std::string hostDiagnostic(std::string_view cp437, const GlyphSet& glyphs);

}  // namespace platform
