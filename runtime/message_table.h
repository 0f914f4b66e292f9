#pragma once

#include <cstdint>
#include <string_view>

namespace runtime {

// Message codes of the run-time's message table. Run-time error n has the code 0x1000 + n.
namespace message {
inline constexpr std::uint16_t redoFromStart = 0x8000;
inline constexpr std::uint16_t hitAnyKey = 0x8007;
inline constexpr std::uint16_t in = 0x8008;
inline constexpr std::uint16_t of = 0x8009;
inline constexpr std::uint16_t line = 0x800A;
inline constexpr std::uint16_t module = 0x800B;
inline constexpr std::uint16_t atAddress = 0x800C;
inline constexpr std::uint16_t breakText = 0x800D;
inline constexpr std::uint16_t noLineNumber = 0x9400;
constexpr std::uint16_t forError(int number) { return static_cast<std::uint16_t>(0x1000 + number); }
}  // namespace message

// The text of a message code (code page 437 bytes); a code without a text of its own gives
// the text of error 255, "Unprintable error".
std::string_view messageText(std::uint16_t code);

// The text of run-time error `number`.
inline std::string_view errorText(int number) { return messageText(message::forError(number)); }

}  // namespace runtime
