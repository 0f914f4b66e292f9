#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace generator {

// Word lists of one's own: a UTF-8 text, one entry a line, made into a list the program reads
// (make), and a list's bytes read as the program reads them, line by line (examine). Pure: the
// native program's --make-lists and --check-lists and the web page put their files through
// these same rules.
struct OwnLists {
  static constexpr std::size_t kMaxEntries = 601;

  // Where a text cannot become a list: the line and column (from 1, a column a character of
  // the text), and why, in English (the caller translates it).
  struct Refusal {
    std::size_t line = 0;
    std::size_t column = 0;
    const char* reason = "";
    char32_t character = 0;  // the character refused, when it is one the code page lacks
  };
  struct Made {
    std::string bytes;  // the list: code page 437, every entry ended by CR LF
    std::size_t entries = 0;
    std::vector<Refusal> refusals;  // the first few, in the order of the text; none: made
    bool ok() const { return refusals.empty(); }
  };
  // The list of a UTF-8 text (a byte order mark at its start is skipped; lines end with LF or
  // CR LF, the last one may end without): each line one entry, an entry with a comma quoted,
  // nothing lost. Refused: bytes that are not UTF-8, a character outside code page 437, an
  // entry that the item rules would change (a double quote in it, blanks or TABs at its start
  // or end, an empty line, a NUL or 0x1A byte, a CR alone), more than 601 entries.
  static Made make(std::string_view utf8);

  // What the program reads of a list's bytes, as its item rules cut them.
  struct Note {
    enum class Kind {
      linefeedsJoin,  // lines `first` to `last` end with LF alone: one entry
      quoteHolds,     // a double quote in line `first` holds lines `first` to `last` as one
      commaSplits,    // line `first` holds `count` entries: a comma separates them
      emptyEntry,     // line `first` is an empty entry
      endOfData,      // a 0x1A byte in line `first` ends the data: the rest is not read
      tooMany,        // the 602nd entry, at line `first`: the load fails (error 9)
      blanksAtEnd,    // only blanks after the last line end: the load fails (error 62)
    };
    Kind kind;
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t count = 0;
  };
  struct Examined {
    std::size_t lines = 0;    // lines as a text editor shows them (LF, CR LF or CR ends one)
    std::size_t entries = 0;  // the entries a run loads (up to the failure, when it fails)
    int error = 0;            // the run-time error the load fails with, or 0
    std::vector<Note> notes;  // why the entries differ from the lines, in the order of the text
    // Read one entry a line, as the lines say.
    bool asLines() const { return error == 0 && notes.empty() && entries == lines; }
  };
  static Examined examine(std::string_view bytes);
};

}  // namespace generator
