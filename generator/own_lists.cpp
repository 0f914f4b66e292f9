/*
 * Turns a UTF-8 text into the bytes of a word list, and reports how a list's bytes are cut into
 * entries. The first direction works line by line, gathers refusals and yields bytes only when
 * there are none. The second walks the bytes with one shared position, as the item rules do, and
 * notes each place where entries and editor lines part. The two share no state, only the entry
 * limit and the byte constants. Neither touches a file or raises an error: failures come back in
 * the result.
 */
#include "generator/own_lists.h"

#include <algorithm>
#include <optional>

#include "platform/cp437.h"
#include "platform/host_text.h"
#include "platform/translation.h"
#include "runtime/message_table.h"

namespace generator {

namespace {

using platform::translatable;

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kEndOfData = '\x1a';
// The refusals said, at most: the first few show what to mend.
constexpr std::size_t kMaxRefusals = 10;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The lines of a text as an editor shows them: each ended by LF, CR LF or CR; a last one
// without its end counts too. `lineOf[i]` is the line (from 1) of byte i.
struct Lines {
  // One slot more than the bytes, so the position just past the end has a line too.
  explicit Lines(std::string_view text) : lineOf(text.size() + 1) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
      lineOf[i] = line;
      const bool crLf = text[i] == kCR && i + 1 < text.size() && text[i + 1] == kLF;
      // The LF of a CR LF pair takes the CR's line, so the pair advances the count once.
      if (crLf) lineOf[++i] = line;
      if (crLf || text[i] == kLF || text[i] == kCR) ++line;
    }
    lineOf[text.size()] = line;
    // After a final line end the counter already stands on a line that holds nothing: "a\r\n"
    // reaches 2 and counts 1, while "a\r\nb" reaches 2 and counts 2.
    count = text.empty() ? 0 : (lineOf[text.size()] - (endsWithLineEnd(text) ? 1 : 0));
  }
  static bool endsWithLineEnd(std::string_view text) {
    return !text.empty() && (text.back() == kLF || text.back() == kCR);
  }
  std::vector<std::size_t> lineOf;
  std::size_t count = 0;
};

}  // namespace

OwnLists::Made OwnLists::make(std::string_view utf8) {
  Made made;
  if (utf8.starts_with("\xEF\xBB\xBF")) utf8.remove_prefix(3);
  // Refusals past the limit are dropped, which cannot turn a failure into success: the ones kept
  // already make ok() false.
  const auto refuse = [&made](std::size_t line, std::size_t column, const char* reason,
                              char32_t character = 0) {
    if (made.refusals.size() < kMaxRefusals) {
      made.refusals.push_back({line, column, reason, character});
    }
  };
  std::size_t line = 0;
  while (!utf8.empty()) {
    ++line;
    std::size_t end = utf8.find(kLF);
    std::string_view text = utf8.substr(0, end);
    utf8.remove_prefix(end == std::string_view::npos ? utf8.size() : end + 1);
    if (text.ends_with(kCR)) text.remove_suffix(1);

    std::string entry;
    std::size_t column = 0;
    bool bad = false;
    for (std::size_t i = 0; i < text.size();) {
      ++column;
      const platform::Utf8Character character = platform::utf8Character(text.substr(i));
      i += character.length;
      if (character.kind != platform::Utf8Character::Kind::character) {
        refuse(line, column, translatable("bytes that are not UTF-8"));
        bad = true;
        // The rest of the line is given up here, whereas a character the code page lacks lets the
        // scan go on and report later ones too.
        break;
      }
      const std::optional<std::uint8_t> byte = platform::cp437Byte(character.point);
      if (!byte) {
        refuse(line, column, translatable("a character that code page 437 lacks"), character.point);
        bad = true;
        continue;
      }
      const char c = static_cast<char>(*byte);
      const char* why = c == '"'    ? translatable("a double quote, which no entry can hold")
                        : c == kCR  ? translatable("a CR without LF, which ends a line of a list")
                        : c == '\0' ? translatable("a NUL byte, which the program drops")
                        : c == kEndOfData ? translatable("a 0x1A byte, which ends a list's data")
                                          : nullptr;
      if (why != nullptr) {
        refuse(line, column, why);
        bad = true;
      }
      entry.push_back(c);
    }
    // A line already refused skips the checks below, so it is neither reported again nor counted
    // as an entry.
    if (bad) continue;
    if (entry.empty()) {
      refuse(line, 1, translatable("an empty line, which would be an empty entry"));
      continue;
    }
    if (isBlank(entry.front())) {
      refuse(line, 1, translatable("blanks at the start of the entry, which the program drops"));
      continue;
    }
    if (isBlank(entry.back())) {
      refuse(line, column, translatable("blanks at the end of the entry, which the program drops"));
      continue;
    }
    // The count runs on past the limit, and the equality test reports only the 602nd entry, not
    // each one after it.
    if (++made.entries > kMaxEntries) {
      if (made.entries == kMaxEntries + 1) refuse(line, 1, translatable("more than 601 entries"));
      continue;
    }
    // A comma would end the entry: in double quotes it is part of it.
    const bool quoted = entry.find(',') != std::string::npos;
    if (quoted) made.bytes += '"';
    made.bytes += entry;
    if (quoted) made.bytes += '"';
    made.bytes += "\r\n";
  }
  // All or nothing: lines accepted before or after a refusal are not handed out.
  if (!made.ok()) made.bytes.clear();
  return made;
}

OwnLists::Examined OwnLists::examine(std::string_view bytes) {
  Examined examined;
  const Lines lines(bytes);
  examined.lines = lines.count;
  // The data ends at the first 0x1A byte.
  const std::size_t size = std::min(bytes.find(kEndOfData), bytes.size());
  if (size < bytes.size()) {
    examined.notes.push_back({Note::Kind::endOfData, lines.lineOf[size], lines.lineOf[size], 0});
  }
  const std::string_view data = bytes.substr(0, size);

  // The item scanner's cut of string items, by position: each item from its first byte to
  // the byte after what it consumed.
  std::size_t pos = 0;
  // Gives -1 at the end without moving the position, so a byte may be put back with --pos only
  // when it was not -1. The unsigned cast keeps byte 0xFF apart from -1.
  const auto next = [&]() -> int {
    return pos < data.size() ? static_cast<unsigned char>(data[pos++]) : -1;
  };
  std::size_t commaLine = 0;  // the line whose entries are being counted, and how many
  std::size_t onLine = 0;
  // Must run before commaLine changes and once after the loop, or the last line's count would be
  // lost. "a,b,c" on one line leaves onLine at 3 and gives one note.
  const auto flushCommas = [&] {
    if (onLine > 1)
      examined.notes.push_back({Note::Kind::commaSplits, commaLine, commaLine, onLine});
    onLine = 0;
  };
  while (pos < data.size()) {
    const std::size_t start = pos;
    int byte = next();
    while (byte == ' ') byte = next();
    if (byte == -1) {
      examined.error = runtime::error::inputPastEnd;
      examined.notes.push_back({Note::Kind::blanksAtEnd, lines.lineOf[start], lines.count, 0});
      break;
    }
    bool quoted = false;
    bool joined = false;
    bool empty = true;
    bool endedAtComma = false;
    bool lineEnd = false;
    if (byte == '"') {
      quoted = true;
      // Inside quotes CR, LF and commas are plain content; only the closing quote or the end of
      // the data stops the item.
      for (;;) {
        byte = next();
        if (byte == -1 || byte == '"') break;
        if (byte != 0) empty = false;
      }
      empty = false;  // quoted: the value is what stands between the quotes
    } else {
      for (;;) {
        if (byte == kCR) {
          lineEnd = true;
          break;
        }
        if (byte == kLF) {
          joined = true;
          bool atEnd = false;
          while (byte == kLF) {
            byte = next();
            if (byte == kCR) byte = next();
            if (byte == -1) atEnd = true;
          }
          if (atEnd) break;
          continue;
        }
        if (byte == ',') {
          endedAtComma = true;
          break;
        }
        if (byte != 0 && byte != ' ' && byte != '\t') empty = false;
        byte = next();
        if (byte == -1) break;
      }
    }
    // Reached after a closing quote or at the end of the data. Blanks and then one comma or CR are
    // consumed; another byte is put back and starts the next item.
    if (!endedAtComma && !lineEnd) {
      do {
        byte = next();
      } while (byte == ' ');
      if (byte == kCR) {
        lineEnd = true;
      } else if (byte != ',' && byte != -1) {
        --pos;
      }
    }
    if (lineEnd) {
      byte = next();
      if (byte != kLF && byte != -1) --pos;
    }
    // Tested before counting, so entries stays at 601 when the next item fails.
    if (examined.entries == kMaxEntries) {
      examined.error = runtime::error::subscriptOutOfRange;
      examined.notes.push_back({Note::Kind::tooMany, lines.lineOf[start], lines.lineOf[start], 0});
      break;
    }
    ++examined.entries;

    // The lines the item took, from its first byte to its last (not its line end).
    const std::size_t first = lines.lineOf[start];
    // Stepping back over line ends keeps an item that merely ends in line feeds from seeming to
    // span lines.
    std::size_t lastByte = pos > start ? pos - 1 : start;
    while (lastByte > start && (data[lastByte] == kCR || data[lastByte] == kLF)) --lastByte;
    const std::size_t last = lines.lineOf[lastByte];
    if (first != commaLine) {
      flushCommas();
      commaLine = first;
    }
    ++onLine;
    if (last > first) {
      examined.notes.push_back(
          {quoted || !joined ? Note::Kind::quoteHolds : Note::Kind::linefeedsJoin, first, last, 0});
    } else if (empty && !quoted) {
      examined.notes.push_back({Note::Kind::emptyEntry, first, first, 0});
    }
  }
  flushCommas();
  // Notes are not pushed in line order: the end-of-data note comes first and a comma note waits
  // for its line to finish. Stability keeps the pushed order within a line.
  std::stable_sort(examined.notes.begin(), examined.notes.end(),
                   [](const Note& a, const Note& b) { return a.first < b.first; });
  return examined;
}

}  // namespace generator
