/*
 * Makes the five word lists from plain texts and reports what a run reads of lists that exist.
 * makeLists works in two passes: the first converts the texts in memory and reports their
 * refusals, the second writes files and is reached only when nothing was refused. checkLists has a
 * single pass and writes no list. Both find a file with spelling and joined, load it with
 * readWhole, and take the entry counts they print from OwnLists::examine, so the two commands
 * count alike. Refusals in makeLists go out as diagnostics, while results and the whole report of
 * checkLists go through say.
 */
#include "generator/list_commands.h"

#include <array>
#include <optional>

#include "generator/own_lists.h"
#include "generator/word_list.h"
#include "platform/list_files.h"
#include "platform/translation.h"
#include "runtime/message_table.h"
#include "runtime/upper_case.h"

namespace generator {

namespace {

using platform::filled;
using platform::translatedProgramPlural;
using platform::translatedProgramText;

// The most of a list or text that is read: more is no list the program could load whole.
constexpr std::size_t kMaxRead = 64u << 20;

// The list's name without its folder ("kuka.dat").
std::string_view listName(int number) {
  const std::string_view file = WordListSet::fileName(number);
  // The folder ends at the first backslash. Without one, find gives npos, npos + 1 wraps to 0 and
  // the whole name is kept.
  return file.substr(file.find('\\') + 1);
}

std::string upper(std::string_view name) {
  std::string text;
  for (char c : name) text.push_back(runtime::upperCase(c));
  return text;
}

// The entry of `directory` whose name is `name` in any letter case, or `name` itself.
std::string spelling(platform::FileSystem& files, std::string_view directory, std::string_view name,
                     platform::Access access) {
  // The first entry that matches in listing order wins, and directories are passed over. On a host
  // that tells letter case apart, this picks an existing KUKA.DAT instead of a second file named
  // kuka.dat beside it.
  const platform::ListResult listed = files.list(directory, access);
  for (const platform::DirectoryEntry& entry : listed.entries) {
    if (!entry.directory && upper(entry.name) == upper(name)) return entry.name;
  }
  // Without a match the plain name goes on to the caller, whose open or create then settles what
  // happens.
  return std::string(name);
}

// An empty directory gives the bare name; a "/" put before it would turn it into a path from the
// root.
std::string joined(std::string_view directory, std::string_view name) {
  return directory.empty() ? std::string(name) : std::string(directory) + "/" + std::string(name);
}

// When `failure` is set, `bytes` may still hold the part read before it, so callers look at
// `failure` first.
struct Read {
  std::string bytes;
  std::string failure;  // the host's words, empty when all was read
};

Read readWhole(platform::FileSystem& files, const std::string& path) {
  Read read;
  const platform::OpenResult opened = files.openRead(path);
  if (!opened.ok()) {
    read.failure = std::string(opened.reason);
    // An empty `failure` means success to the callers, so an open that failed without a reason
    // must be given words here.
    if (read.failure.empty()) read.failure = runtime::errorText(runtime::error::fileNotFound);
    return read;
  }
  char buffer[64 * 1024];
  for (;;) {
    const platform::TransferResult got = files.read(opened.handle, buffer, sizeof buffer);
    // Appended before the failure is looked at, so bytes delivered along with a failure are kept
    // too.
    read.bytes.append(buffer, got.count);
    if (got.failure != platform::FileFailure::none) {
      read.failure = got.reason.empty() ? "read failed" : std::string(got.reason);
      break;
    }
    // A read of no bytes without a failure is the end of the file.
    if (got.count == 0) break;
    // Checked after the append, so a file of exactly 67108864 bytes still passes and one byte more
    // is refused, with no need to read the rest.
    if (read.bytes.size() > kMaxRead) {
      read.failure = translatedProgramText("larger than 64 MiB, which no list is");
      break;
    }
  }
  // Each way out of the loop is a break, so the handle is closed after a failure as well.
  files.close(opened.handle);
  return read;
}

// One line of what the command says, in code page 437, to standard output in the host's text.
void say(platform::Streams& streams, std::string_view line) {
  streams.write(streams.outputText(line));
  streams.write("\n");
}

std::string decimal(std::size_t n) { return std::to_string(n); }

// "quillborrow: <file>: <why>".
std::string failureLine(std::string_view file, std::string_view why) {
  std::string line = "quillborrow: ";
  line += file;
  line += ": ";
  line += why;
  return line;
}

// U+20AC.
std::string codePoint(char32_t point) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  // Takes the lowest hex digit first and puts each new one in front, going on with zeros until
  // there are four: 0xE4 gives 4, E, 0, 0 and so "U+00E4", while 0x1F600 keeps its five digits.
  for (; point != 0 || digits.size() < 4; point >>= 4)
    digits.insert(digits.begin(), kHex[point & 0xF]);
  return "U+" + digits;
}

// Each kind uses only some of the note's numbers, and they must be listed in the order of the %s
// in its text. A translation therefore has to keep that order.
std::string noteText(const OwnLists::Note& note) {
  using Kind = OwnLists::Note::Kind;
  switch (note.kind) {
    case Kind::linefeedsJoin:
      return filled(translatedProgramText("lines %s to %s end with LF alone, not CR LF: they "
                                          "are read as one entry"),
                    {decimal(note.first), decimal(note.last)});
    case Kind::quoteHolds:
      return filled(translatedProgramText("the double quote in line %s holds lines %s to %s "
                                          "as one entry"),
                    {decimal(note.first), decimal(note.first), decimal(note.last)});
    case Kind::commaSplits:
      return filled(translatedProgramText("line %s is %s entries: a comma separates them"),
                    {decimal(note.first), decimal(note.count)});
    case Kind::emptyEntry:
      return filled(translatedProgramText("line %s is an empty entry"), {decimal(note.first)});
    case Kind::endOfData:
      return filled(translatedProgramText("a 0x1A byte in line %s ends the data: nothing after "
                                          "it is read"),
                    {decimal(note.first)});
    case Kind::tooMany:
      return filled(translatedProgramText("line %s is entry 602, one more than a list holds: a "
                                          "run stops there (Subscript out of range, error 9)"),
                    {decimal(note.first)});
    case Kind::blanksAtEnd:
      return translatedProgramText(
          "only blanks after the last line end: a run stops there "
          "(Input past end of file, error 62)");
  }
  // Reached only by a kind without a case above, which would show as an empty note.
  return {};
}

}  // namespace

// The texts come from the host's list directory, while `directory` says only where the results go.
int ListCommands::makeLists(platform::Host& host, std::string_view directory) {
  platform::FileSystem& files = host.files;
  const std::string texts(platform::kListDirectory);
  std::array<std::string, WordListSet::kLists> made;
  bool refused = false;
  for (int number = 1; number <= WordListSet::kLists; ++number) {
    std::string text(listName(number));
    // Swaps the last three characters, "kuka.dat" to "kuka.txt", so it relies on list names with a
    // three-letter extension.
    text.replace(text.size() - 3, 3, "txt");
    const std::string path = joined(texts, spelling(files, texts, text, platform::Access::read));
    const std::string shown = files.shownPath(path, platform::Access::read);
    const Read read = readWhole(files, path);
    // Looked at before the read's own failure, so that an interrupted read is not reported as a
    // bad text.
    if (host.interrupts.pendingStop() != 0) return 1;  // a read a stop request cut short
    if (!read.failure.empty()) {
      host.streams.writeDiagnostic(failureLine(shown, read.failure));
      refused = true;
      // Goes on to the next text, so that one run reports the troubles of all five.
      continue;
    }
    const OwnLists::Made list = OwnLists::make(read.bytes);
    for (const OwnLists::Refusal& refusal : list.refusals) {
      std::string why = translatedProgramText(refusal.reason);
      if (refusal.character != 0) why += " (" + codePoint(refusal.character) + ")";
      host.streams.writeDiagnostic(
          "quillborrow: " + filled(translatedProgramText("%s: line %s, column %s: %s"),
                                   {shown, decimal(refusal.line), decimal(refusal.column), why}));
    }
    refused = refused || !list.ok();
    // Stored even when the text was refused; the check after the loop keeps such bytes from being
    // written. List 1 goes to slot 0.
    made[static_cast<std::size_t>(number - 1)] = list.bytes;
  }
  if (refused) {
    host.streams.writeDiagnostic(translatedProgramText("quillborrow: no list was written"));
    return 1;
  }
  // The lists are written one by one, and a failure ends the command at that list: if the third
  // fails, the first two stay written.
  for (int number = 1; number <= WordListSet::kLists; ++number) {
    const std::string path =
        joined(directory, spelling(files, directory, listName(number), platform::Access::write));
    const std::string shown = files.shownPath(path, platform::Access::write);
    const std::string& bytes = made[static_cast<std::size_t>(number - 1)];
    std::string failure;
    if (const platform::FileStatus created = files.create(path); !created.ok()) {
      failure = std::string(created.reason);
    } else if (const platform::OpenResult opened = files.openWrite(path); !opened.ok()) {
      failure = std::string(opened.reason);
    } else {
      // Drops what the file held before; otherwise a shorter list could be followed by the tail of
      // a longer old one.
      platform::FileStatus status = files.truncate(opened.handle);
      if (status.ok()) {
        const platform::TransferResult written =
            files.write(opened.handle, bytes.data(), bytes.size());
        if (written.failure != platform::FileFailure::none) {
          status = {written.failure, written.reason};
        } else if (written.count != bytes.size()) {
          // A write that stops short without a failure gets one here, so a cut list is not
          // announced as made.
          status = {platform::FileFailure::noRoom, "No space left on device"};
        } else {
          // The flush decides the final status, so an error that shows only then still counts.
          status = files.flush(opened.handle);
        }
      }
      files.close(opened.handle);
      if (!status.ok()) failure = std::string(status.reason);
    }
    if (!failure.empty()) {
      host.streams.writeDiagnostic(failureLine(shown, failure));
      return 1;
    }
    // Counted from the finished bytes by the rules of reading, not from the lines of the text.
    const std::size_t entries = OwnLists::examine(bytes).entries;
    say(host.streams, filled(translatedProgramPlural("%s: %s entry", "%s: %s entries", entries),
                             {shown, decimal(entries)}));
  }
  return 0;
}

// An unreadable list is part of the report here: it is said on standard output, and the remaining
// lists are still checked.
int ListCommands::checkLists(platform::Host& host) {
  platform::FileSystem& files = host.files;
  const std::string lists(platform::kListDirectory);
  bool asLines = true;
  for (int number = 1; number <= WordListSet::kLists; ++number) {
    const std::string path =
        joined(lists, spelling(files, lists, listName(number), platform::Access::read));
    const std::string shown = files.shownPath(path, platform::Access::read);
    const Read read = readWhole(files, path);
    if (host.interrupts.pendingStop() != 0) return 1;  // a read a stop request cut short
    if (!read.failure.empty()) {
      say(host.streams, shown + ": " + read.failure);
      asLines = false;
      continue;
    }
    const OwnLists::Examined examined = OwnLists::examine(read.bytes);
    // Two texts are joined because each number picks its own plural, as in "3 entries from 1
    // line".
    say(host.streams,
        filled(translatedProgramPlural("%s: %s entry", "%s: %s entries", examined.entries),
               {shown, decimal(examined.entries)}) +
            filled(translatedProgramPlural(" from %s line", " from %s lines", examined.lines),
                   {decimal(examined.lines)}));
    for (const OwnLists::Note& note : examined.notes) say(host.streams, "  " + noteText(note));
    asLines = asLines && examined.asLines();
  }
  // Flushed before outputFailure is asked, so that a report which could not be written out also
  // gives exit code 1.
  host.streams.flush();
  return asLines && host.streams.outputFailure().empty() ? 0 : 1;
}

}  // namespace generator
