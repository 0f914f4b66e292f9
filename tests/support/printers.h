/*
 * Writes enumerators as their names and small structs as labelled fields to the stream it is
 * handed. An overload for an enumeration holds a constant table of value and name pairs and passes
 * it, with the value, to one shared lookup, which writes the name or falls back to the number. The
 * overloads for structs write their fields directly, sending bytes through a shared hexadecimal
 * writer. GoogleTest calls PrintTo unqualified, so an overload has to stay in the namespace that
 * encloses its type, while the shared helpers are called by their qualified names.
 */
#pragma once

// How the tests print the program's enumerations and small value types: by name and by field,
// in failure messages, in traces (testing::PrintToString) and in parameterised tests, where
// GoogleTest would otherwise dump their bytes. Each PrintTo is found through the type's
// namespace. A test file that compares or traces one of these types includes this header, so
// that every use of a type prints it the same way.

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "console/line_editor.h"
#include "generator/command_line.h"
#include "platform/display.h"
#include "platform/file_system.h"
#include "platform/keyboard.h"
#include "platform/memory/memory_file_system.h"
#include "platform/screen_buffer.h"
#include "platform/terminal/glyph_set.h"
#include "platform/terminal/terminal_profile.h"
#include "platform/viewport.h"
#include "runtime/text_file.h"

namespace testing_support {

// One row of a name table. It is an aggregate, so the tables below can be constexpr and written as
// plain {value, name} pairs.
template <typename Enum>
struct EnumName {
  Enum value;
  // Not owned: the tables point it at string literals, which last for the whole run.
  const char* name;
};

// The enumerator's name from `names`; a value without one as its number.
template <typename Enum, std::size_t size>
void printEnum(Enum value, const EnumName<Enum> (&names)[size], std::ostream* os) {
  // A linear search from the front; the array's length is deduced from the reference, so a table
  // needs no end marker and no count. If two rows held the same value, the first would give the
  // name.
  for (const EnumName<Enum>& entry : names) {
    if (entry.value == value) {
      *os << entry.name;
      // Leaves before the numeric fallback, which would otherwise be written straight after the
      // name.
      return;
    }
  }
  *os << static_cast<int>(value);
}

// "0x4F": a byte as the tests write it.
inline void printByte(std::uint8_t byte, std::ostream* os) {
  // The shift and the mask each leave 0 to 15, so neither index can pass the sixteen digits: 0x4F
  // gives 4 and 15, hence "4F". Picking digits from a table also leaves the stream's number base
  // alone, where std::hex would stay set and turn later numbers, such as a key's scan code,
  // hexadecimal.
  const char* const digits = "0123456789ABCDEF";
  *os << "0x" << digits[byte >> 4] << digits[byte & 0x0F];
}

}  // namespace testing_support

namespace platform {

inline void PrintTo(FileFailure value, std::ostream* os) {
  using E = FileFailure;
  // An enumerator added to the type but not to this table still compiles and prints as a bare
  // number, so the two have to be kept in step by hand. The same holds for the tables below.
  static constexpr testing_support::EnumName<E> kNames[] = {
      {E::none, "none"},
      {E::notFound, "notFound"},
      {E::pathNotFound, "pathNotFound"},
      {E::accessDenied, "accessDenied"},
      {E::locked, "locked"},
      {E::noFreeHandle, "noFreeHandle"},
      {E::noRoom, "noRoom"},
      {E::deviceError, "deviceError"},
      {E::other, "other"},
  };
  testing_support::printEnum(value, kNames, os);
}

// The enumeration is nested in a class, but argument-dependent lookup still searches the namespace
// around that class, so the overload belongs here and not in the class.
inline void PrintTo(MemoryFileSystem::Operation value, std::ostream* os) {
  using E = MemoryFileSystem::Operation;
  static constexpr testing_support::EnumName<E> kNames[] = {
      {E::list, "list"},         {E::openRead, "openRead"}, {E::openWrite, "openWrite"},
      {E::create, "create"},     {E::read, "read"},         {E::write, "write"},
      {E::truncate, "truncate"}, {E::flush, "flush"},
  };
  testing_support::printEnum(value, kNames, os);
}

inline void PrintTo(DisplayClass value, std::ostream* os) {
  using E = DisplayClass;
  // Only the bare enumerator is printed, without its type: "monochrome" is also what a ColourMode
  // can print.
  static constexpr testing_support::EnumName<E> kNames[] = {
      {E::monochrome, "monochrome"},
      {E::cga, "cga"},
      {E::ega200, "ega200"},
      {E::ega, "ega"},
      {E::vga, "vga"},
  };
  testing_support::printEnum(value, kNames, os);
}

inline void PrintTo(VideoMode value, std::ostream* os) {
  using E = VideoMode;
  static constexpr testing_support::EnumName<E> kNames[] = {
      {E::colourText, "colourText"},
      {E::monoText, "monoText"},
      {E::graphics, "graphics"},
  };
  testing_support::printEnum(value, kNames, os);
}

inline void PrintTo(CursorShape value, std::ostream* os) {
  using E = CursorShape;
  static constexpr testing_support::EnumName<E> kNames[] = {
      {E::hidden, "hidden"},
      {E::underline, "underline"},
      {E::lowerHalf, "lowerHalf"},
  };
  testing_support::printEnum(value, kNames, os);
}

// Cell{0x41, 0x1E}: the character and the attribute, as the tests write them.
inline void PrintTo(Cell cell, std::ostream* os) {
  *os << "Cell{";
  testing_support::printByte(cell.character, os);
  *os << ", ";
  testing_support::printByte(cell.attribute, os);
  *os << "}";
}

// KeyPress{0x00, 72}: the character, and the scan code in decimal, as the tests write them.
inline void PrintTo(KeyPress key, std::ostream* os) {
  *os << "KeyPress{";
  // The character goes out in hexadecimal and the scan code in decimal. The cast to int keeps the
  // stream from writing the scan code as a character if its type is a byte: 72 would come out as
  // "H".
  testing_support::printByte(key.character, os);
  *os << ", " << static_cast<int>(key.scanCode) << "}";
}

// Each number carries its field's name, since five bare integers could not be told apart in a
// failure message.
inline void PrintTo(const Viewport& shown, std::ostream* os) {
  *os << "Viewport{top " << shown.top << ", left " << shown.left << ", rows " << shown.rows
      << ", columns " << shown.columns << ", cursorRow " << shown.cursorRow << "}";
}

inline void PrintTo(ColourMode value, std::ostream* os) {
  using E = ColourMode;
  static constexpr testing_support::EnumName<E> kNames[] = {
      {E::sixteen, "sixteen"},
      {E::linuxConsole, "linuxConsole"},
      {E::eight, "eight"},
      {E::monochrome, "monochrome"},
  };
  testing_support::printEnum(value, kNames, os);
}

inline void PrintTo(CursorStyle value, std::ostream* os) {
  using E = CursorStyle;
  // "linuxConsole" is a ColourMode name as well, so a trace that prints both values needs its own
  // labels.
  static constexpr testing_support::EnumName<E> kNames[] = {
      {E::none, "none"},
      {E::decscusr, "decscusr"},
      {E::linuxConsole, "linuxConsole"},
  };
  testing_support::printEnum(value, kNames, os);
}

inline void PrintTo(GlyphSet::Typed::Kind value, std::ostream* os) {
  using E = GlyphSet::Typed::Kind;
  static constexpr testing_support::EnumName<E> kNames[] = {
      {E::character, "character"},
      {E::incomplete, "incomplete"},
      {E::unknown, "unknown"},
  };
  testing_support::printEnum(value, kNames, os);
}

}  // namespace platform

namespace runtime {

inline void PrintTo(FileOperation value, std::ostream* os) {
  using E = FileOperation;
  // Shares names such as "create" and "read" with MemoryFileSystem::Operation, but opening is
  // "openInput" or "openOutput" here and "openRead" or "openWrite" there.
  static constexpr testing_support::EnumName<E> kNames[] = {
      {E::openInput, "openInput"}, {E::openOutput, "openOutput"}, {E::create, "create"},
      {E::read, "read"},           {E::write, "write"},           {E::truncate, "truncate"},
  };
  testing_support::printEnum(value, kNames, os);
}

inline void PrintTo(TextFile::Mode value, std::ostream* os) {
  using E = TextFile::Mode;
  static constexpr testing_support::EnumName<E> kNames[] = {
      {E::input, "input"},
      {E::output, "output"},
  };
  testing_support::printEnum(value, kNames, os);
}

}  // namespace runtime

namespace console {

inline void PrintTo(EditKey value, std::ostream* os) {
  using E = EditKey;
  // "beep" here is a key, while the same word from EditStep::Kind is a step; likewise "character"
  // is also a GlyphSet::Typed::Kind name.
  static constexpr testing_support::EnumName<E> kNames[] = {
      {E::character, "character"},
      {E::untypable, "untypable"},
      {E::enter, "enter"},
      {E::lineFeed, "lineFeed"},
      {E::backspace, "backspace"},
      {E::deleteChar, "deleteChar"},
      {E::left, "left"},
      {E::right, "right"},
      {E::home, "home"},
      {E::end, "end"},
      {E::wordLeft, "wordLeft"},
      {E::wordRight, "wordRight"},
      {E::deleteToEnd, "deleteToEnd"},
      {E::clearLine, "clearLine"},
      {E::insertToggle, "insertToggle"},
      {E::tab, "tab"},
      {E::keyLabels, "keyLabels"},
      {E::breakKey, "breakKey"},
      {E::functionKey, "functionKey"},
      {E::beep, "beep"},
      {E::ignored, "ignored"},
  };
  testing_support::printEnum(value, kNames, os);
}

inline void PrintTo(EditStep::Kind value, std::ostream* os) {
  using E = EditStep::Kind;
  static constexpr testing_support::EnumName<E> kNames[] = {
      {E::redraw, "redraw"},
      {E::move, "move"},
      {E::beep, "beep"},
      {E::toggleKeyLabels, "toggleKeyLabels"},
  };
  testing_support::printEnum(value, kNames, os);
}

inline void PrintTo(EditOutcome value, std::ostream* os) {
  using E = EditOutcome;
  static constexpr testing_support::EnumName<E> kNames[] = {
      {E::editing, "editing"},
      {E::accepted, "accepted"},
      {E::breakStop, "breakStop"},
  };
  testing_support::printEnum(value, kNames, os);
}

}  // namespace console

namespace generator {

inline void PrintTo(CommandLine::Action value, std::ostream* os) {
  using E = CommandLine::Action;
  static constexpr testing_support::EnumName<E> kNames[] = {
      {E::run, "run"},
      {E::help, "help"},
      {E::version, "version"},
      {E::refuse, "refuse"},
  };
  testing_support::printEnum(value, kNames, os);
}

}  // namespace generator
