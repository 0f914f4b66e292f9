#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Code page 437 at the Windows boundary, where text is UTF-16, from the program's own table
// (platform/cp437.h) rather than the system's conversion: the system's code page 437 gives
// control characters for 0x00-0x1F and 0x7F, which must never reach a cell.

// The character a console cell holds to show the PC glyph of a byte: 1 to 31 and 127 as
// their pictures (smileys, arrows, the house), so that no control character reaches a cell;
// 0 as a blank.
wchar_t glyphCharacter(std::uint8_t byte);

// A host name: each code page 437 byte as its character (0x84 is U+00E4).
std::wstring wideName(std::string_view name);
// A diagnostic line, which goes to the console or a file as text: each byte as its
// character, but the control bytes (0x00-0x1F) as their glyphs, never as themselves.
std::wstring wideDiagnostic(std::string_view line);
// The code page 437 form of a host name; empty when a character has none (such a name cannot
// be named by the program).
std::optional<std::string> narrowName(std::wstring_view name);

// UTF-8 and UTF-16, both ways (what cannot be converted becomes U+FFFD).
std::string utf8Text(std::wstring_view wide);
std::wstring wideText(std::string_view utf8);

// The code page 437 byte for a typed character: ASCII (controls included) as it is, the PC's
// characters 128 to 255, and the house (U+2302) as 127; empty for anything else.
std::optional<std::uint8_t> typedByte(wchar_t character);

}  // namespace platform
