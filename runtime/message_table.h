#pragma once

#include <cstdint>
#include <string_view>

namespace runtime {

// The run-time error numbers, by name; each one's text is in the message table.
namespace error {
inline constexpr int illegalFunctionCall = 5;
inline constexpr int overflow = 6;
inline constexpr int outOfMemory = 7;
inline constexpr int subscriptOutOfRange = 9;
inline constexpr int divisionByZero = 11;
inline constexpr int typeMismatch = 13;
inline constexpr int outOfStringSpace = 14;
inline constexpr int deviceTimeout = 24;
inline constexpr int deviceFault = 25;
inline constexpr int outOfPaper = 27;
inline constexpr int badFileNameOrNumber = 52;
inline constexpr int fileNotFound = 53;
inline constexpr int badFileMode = 54;
inline constexpr int fileAlreadyOpen = 55;
inline constexpr int deviceIoError = 57;
inline constexpr int diskFull = 61;
inline constexpr int inputPastEnd = 62;
inline constexpr int badFileName = 64;
inline constexpr int tooManyFiles = 67;
inline constexpr int deviceUnavailable = 68;
inline constexpr int permissionDenied = 70;
inline constexpr int diskNotReady = 71;
inline constexpr int diskMediaError = 72;
inline constexpr int pathFileAccessError = 75;
inline constexpr int pathNotFound = 76;
inline constexpr int unprintable = 255;  // also the highest number an error can have
}  // namespace error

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
// the text of error::unprintable, "Unprintable error".
std::string_view messageText(std::uint16_t code);

// The text of run-time error `number`.
inline std::string_view errorText(int number) { return messageText(message::forError(number)); }

}  // namespace runtime
