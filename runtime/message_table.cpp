/*
 * Maps message codes to their fixed texts by a linear search of one constant table, with a
 * fallback for codes that have no row. Run-time errors and the pieces of the fatal report share
 * the table, since forError() moves error numbers into a code range of their own.
 */
#include "runtime/message_table.h"

#include <utility>

namespace runtime {

namespace {

// Rows may stand in any order, but a code named in the header and left out here reads as
// "Unprintable error". The blanks inside the fragments matter, because the fatal report joins them
// as they are: " in " + "line " + "No line number in " + "module ".
constexpr std::pair<std::uint16_t, std::string_view> kTexts[] = {
    {message::forError(error::illegalFunctionCall), "Illegal function call"},
    {message::forError(error::overflow), "Overflow"},
    {message::forError(error::outOfMemory), "Out of memory"},
    {message::forError(error::subscriptOutOfRange), "Subscript out of range"},
    {message::forError(error::divisionByZero), "Division by zero"},
    {message::forError(error::typeMismatch), "Type mismatch"},
    {message::forError(error::outOfStringSpace), "Out of string space"},
    {message::forError(error::deviceTimeout), "Device timeout"},
    {message::forError(error::deviceFault), "Device fault"},
    {message::forError(error::outOfPaper), "Out of paper"},
    {message::forError(error::badFileNameOrNumber), "Bad file name or number"},
    {message::forError(error::fileNotFound), "File not found"},
    {message::forError(error::badFileMode), "Bad file mode"},
    {message::forError(error::fileAlreadyOpen), "File already open"},
    {message::forError(error::deviceIoError), "Device I/O error"},
    {message::forError(error::diskFull), "Disk full"},
    {message::forError(error::inputPastEnd), "Input past end of file"},
    {message::forError(error::badFileName), "Bad file name"},
    {message::forError(error::tooManyFiles), "Too many files"},
    {message::forError(error::deviceUnavailable), "Device unavailable"},
    {message::forError(error::permissionDenied), "Permission denied"},
    {message::forError(error::diskNotReady), "Disk not ready"},
    {message::forError(error::diskMediaError), "Disk-media error"},
    {message::forError(error::pathFileAccessError), "Path/File access error"},
    {message::forError(error::pathNotFound), "Path not found"},
    {message::forError(error::unprintable), "Unprintable error"},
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

// The view points at a string literal, so it stays valid for the whole run. Error 76 is looked up
// as 0x104C and gives "Path not found".
std::string_view messageText(std::uint16_t code) {
  for (const auto& [entryCode, text] : kTexts) {
    if (entryCode == code) return text;
  }
  // Error 10, code 0x100A, has no row and ends here. The row for error::unprintable must stay in
  // the table: without it this call would recurse without end.
  return messageText(message::forError(error::unprintable));
}

}  // namespace runtime
