#include "runtime/message_table.h"

#include <utility>

namespace runtime {

namespace {

constexpr std::pair<std::uint16_t, std::string_view> kTexts[] = {
    {message::forError(5), "Illegal function call"},
    {message::forError(6), "Overflow"},
    {message::forError(7), "Out of memory"},
    {message::forError(9), "Subscript out of range"},
    {message::forError(11), "Division by zero"},
    {message::forError(13), "Type mismatch"},
    {message::forError(14), "Out of string space"},
    {message::forError(24), "Device timeout"},
    {message::forError(25), "Device fault"},
    {message::forError(27), "Out of paper"},
    {message::forError(52), "Bad file name or number"},
    {message::forError(53), "File not found"},
    {message::forError(54), "Bad file mode"},
    {message::forError(55), "File already open"},
    {message::forError(57), "Device I/O error"},
    {message::forError(61), "Disk full"},
    {message::forError(62), "Input past end of file"},
    {message::forError(64), "Bad file name"},
    {message::forError(67), "Too many files"},
    {message::forError(68), "Device unavailable"},
    {message::forError(70), "Permission denied"},
    {message::forError(71), "Disk not ready"},
    {message::forError(72), "Disk-media error"},
    {message::forError(75), "Path/File access error"},
    {message::forError(76), "Path not found"},
    {message::forError(255), "Unprintable error"},
    {message::redoFromStart, "Redo from start"},
    {message::hitAnyKey, "Hit any key to return to system"},
    {message::in, " in "},
    {message::of, " of "},
    {message::line, "line "},
    {message::module, "module "},
    {message::atAddress, " at address "},
    {message::breakText, "*Break*"},
    {message::noLineNumber, "No line number in "},
};

}  // namespace

std::string_view messageText(std::uint16_t code) {
  for (const auto& [entryCode, text] : kTexts) {
    if (entryCode == code) return text;
  }
  return messageText(message::forError(255));
}

}  // namespace runtime
