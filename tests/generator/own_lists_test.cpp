// Word lists of one's own: texts made into lists, and lists read as the program reads them.
#include "generator/own_lists.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "generator/word_list.h"
#include "runtime/message_table.h"
#include "support/raised_error.h"
#include "support/test_host.h"

namespace {

using generator::OwnLists;
using Kind = OwnLists::Note::Kind;

// The real loading of a list's bytes (the run's own word list, item scanner and errors).
struct Loaded {
  // 0 stands for a load that raised nothing; otherwise this is the number of the runtime error
  // that ended it.
  int error = 0;
  std::vector<std::string> entries;
};

// Each call builds its own host and runtime, so no list, open file or string is carried over from
// an earlier call. The objects are declared in the order they need each other, since each takes
// references to those above it. The entries are gathered as strings of their own before these
// locals are destroyed.
Loaded load(const std::string& bytes) {
  testing_support::TestHost rig;
  runtime::ErrorTrap trap{rig.host};
  runtime::StringStore strings{trap};
  runtime::TextFile files{rig.files, trap};
  runtime::ItemScanner scanner{files, strings, trap};
  generator::WordListSet lists{files, scanner, strings, trap};
  rig.files.addFile("kamat/kuka.dat", bytes);
  Loaded loaded;
  // The load runs inside raisedError, which hands a raised error back as a number. List 1 is the
  // one read from kamat/kuka.dat, so the number here and the path given to addFile must change
  // together.
  loaded.error = testing_support::raisedError(trap, [&] { lists.load(1); });
  const auto count = static_cast<int>(lists.list(1).count());
  for (int i = 0; i < count; ++i) loaded.entries.push_back(lists.list(1).entry(i));
  return loaded;
}

// Numbers the lines from 1 and ends each with LF alone: linesOf(2) is "sana1\nsana2\n". The tests
// call it with 601 and 602, the two sides of the limit on entries.
std::string linesOf(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "sana" + std::to_string(i) + "\n";
  return text;
}

// Texts that make lists: the list's bytes, and the entries a run then loads, one a line,
// nothing lost.
TEST(OwnLists, MakesListsThatLoadAsTheirLines) {
  // The expected bytes and entries may be left empty where writing them out would be too long, as
  // for the 601 entries; the loop then compares only the counts.
  const struct {
    const char* what;
    std::string text;
    std::string bytes;
    std::vector<std::string> entries;
  } cases[] = {
      {"LF line ends", "Mies\nNainen\n", "Mies\r\nNainen\r\n", {"Mies", "Nainen"}},
      {"CR LF line ends", "Mies\r\nNainen\r\n", "Mies\r\nNainen\r\n", {"Mies", "Nainen"}},
      {"no line end at the end", "Mies\nNainen", "Mies\r\nNainen\r\n", {"Mies", "Nainen"}},
      {"letters beyond ASCII",
       "\xc3\x84iti\nIs\xc3\xa4\n\xc3\xb6kki\n",
       "\x8eiti\r\nIs\x84\r\n\x94kki\r\n",
       {"\x8eiti", "Is\x84", "\x94kki"}},
      {"a comma, quoted",
       "Kalle, Pekka\nVille\n",
       "\"Kalle, Pekka\"\r\nVille\r\n",
       {"Kalle, Pekka", "Ville"}},
      {"commas only", ",,\n", "\",,\"\r\n", {",,"}},
      {"blanks inside", "iso  vanha talo\n", "iso  vanha talo\r\n", {"iso  vanha talo"}},
      {"a byte order mark", "\xef\xbb\xbfMies\n", "Mies\r\n", {"Mies"}},
      {"the house", "\xe2\x8c\x82\n", "\x7f\r\n", {"\x7f"}},
      {"nothing", "", "", {}},
      {"601 entries", linesOf(601), "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const OwnLists::Made made = OwnLists::make(c.text);
    ASSERT_TRUE(made.ok()) << made.refusals[0].reason;
    // Empty expected bytes are a real expectation only when the text is empty too. The "nothing"
    // row is therefore compared, and the row of 601 entries is passed over.
    if (!c.bytes.empty() || c.text.empty()) {
      EXPECT_EQ(made.bytes, c.bytes);
    }
    const Loaded loaded = load(made.bytes);
    EXPECT_EQ(loaded.error, 0);
    if (!c.entries.empty()) {
      EXPECT_EQ(loaded.entries, c.entries);
    }
    // Holds for every row, including those whose entries are not spelled out: a real load finds as
    // many entries as make() counted.
    EXPECT_EQ(loaded.entries.size(), made.entries);
    // The bytes go back through examine() as well, so a change to how lists are made or how they
    // are examined shows up here as a disagreement between the two.
    const OwnLists::Examined examined = OwnLists::examine(made.bytes);
    EXPECT_TRUE(examined.asLines());
    EXPECT_EQ(examined.entries, made.entries);
  }
}

// What no list can hold is refused where it stands, and nothing is made.
TEST(OwnLists, RefusesWhatNoListCanHold) {
  // Lines and columns count from 1. In "hinta 5 " the blank before the euro sign is column 8, so
  // the sign is refused at column 9. The character is given only for one outside the code page and
  // is 0 in the other rows. The NUL row passes its length, 6, because a plain literal would end at
  // the NUL.
  const struct {
    const char* what;
    std::string text;
    std::size_t line;
    std::size_t column;
    char32_t character;
  } cases[] = {
      {"a character outside code page 437", "Mies\nhinta 5 \xe2\x82\xac\n", 2, 9, 0x20ac},
      {"bytes that are not UTF-8", "Mies\nb\xe4r\n", 2, 2, 0},
      {"a double quote", "Mies\nsanoi \"hei\"\n", 2, 7, 0},
      {"an empty line", "Mies\n\nNainen\n", 2, 1, 0},
      {"an empty line of CR LF", "Mies\r\n\r\n", 2, 1, 0},
      {"blanks at the start", "  Mies\n", 1, 1, 0},
      {"a TAB at the start", "\tMies\n", 1, 1, 0},
      {"blanks at the end", "Mies  \n", 1, 6, 0},
      {"a 0x1A byte",
       "Mi\x1a"
       "es\n",
       1, 3, 0},
      {"a NUL byte", std::string("Mi\0es\n", 6), 1, 3, 0},
      {"a CR alone", "Mies\rNainen\n", 1, 5, 0},
      {"602 entries", linesOf(602), 602, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const OwnLists::Made made = OwnLists::make(c.text);
    // Has to stop the test here: with no refusal, refusals[0] below would read past an empty
    // vector.
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.refusals[0].line, c.line);
    EXPECT_EQ(made.refusals[0].column, c.column);
    EXPECT_EQ(made.refusals[0].character, c.character);
    // One bad line is enough to leave the bytes empty, even when the other lines could have been
    // made into entries.
    EXPECT_EQ(made.bytes, "");
  }
  // Every refusal is said, in the order of the text.
  const OwnLists::Made several = OwnLists::make("\xe2\x82\xac\nok\n\n x\n");
  ASSERT_EQ(several.refusals.size(), 3u);
  EXPECT_EQ(several.refusals[1].line, 3u);
  EXPECT_EQ(several.refusals[2].line, 4u);
}

// A list's bytes read as a run reads them: the entries, and why they differ from the lines.
TEST(OwnLists, ExaminesAListAsTheProgramReadsIt) {
  const struct {
    const char* what;
    std::string bytes;
    std::size_t lines;
    std::size_t entries;
    int error;
    std::vector<OwnLists::Note> notes;
  } cases[] = {
      {"one entry a line", "Mies\r\nNainen\r\n", 2, 2, 0, {}},
      {"no line end at the end", "Mies\r\nNainen", 2, 2, 0, {}},
      {"an empty file", "", 0, 0, 0, {}},
      {"LF alone", "Mies\nNainen\nLapsi\n", 3, 1, 0, {{Kind::linefeedsJoin, 1, 3, 0}}},
      {"LF alone in the middle", "A\r\nB\nC\r\nD\r\n", 4, 3, 0, {{Kind::linefeedsJoin, 2, 3, 0}}},
      {"a comma", "Kalle, Pekka\r\nVille\r\n", 2, 3, 0, {{Kind::commaSplits, 1, 1, 2}}},
      {"a quote swallowing lines",
       "A\r\n\"B\r\nC\r\nD\r\n",
       4,
       2,
       0,
       {{Kind::quoteHolds, 2, 4, 0}}},
      {"a quoted comma", "\"Kalle, Pekka\"\r\n", 1, 1, 0, {}},
      {"an empty line", "A\r\n\r\nB\r\n", 3, 3, 0, {{Kind::emptyEntry, 2, 2, 0}}},
      {"a 0x1A byte", "A\r\nB\x1a\r\nC\r\n", 3, 2, 0, {{Kind::endOfData, 2, 2, 0}}},
      {"blanks after the last line end",
       "A\r\n   ",
       2,
       1,
       runtime::error::inputPastEnd,
       {{Kind::blanksAtEnd, 2, 2, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const OwnLists::Examined examined = OwnLists::examine(c.bytes);
    EXPECT_EQ(examined.lines, c.lines);
    EXPECT_EQ(examined.entries, c.entries);
    EXPECT_EQ(examined.error, c.error);
    // The loop below indexes both vectors by the expected size, so a differing number of notes
    // must end the test first.
    ASSERT_EQ(examined.notes.size(), c.notes.size());
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
      EXPECT_EQ(examined.notes[i].kind, c.notes[i].kind) << i;
      EXPECT_EQ(examined.notes[i].first, c.notes[i].first) << i;
      EXPECT_EQ(examined.notes[i].last, c.notes[i].last) << i;
      EXPECT_EQ(examined.notes[i].count, c.notes[i].count) << i;
    }
    // asLines() is expected to be true exactly when there is neither a note nor an error, so a new
    // kind of note makes it false as well.
    EXPECT_EQ(examined.asLines(), c.notes.empty() && c.error == 0);
  }
  // 602 lines: the 602nd fails the load, as error 9 at its line.
  std::string many;
  for (int i = 0; i < 602; ++i) many += "w\r\n";
  const OwnLists::Examined tooMany = OwnLists::examine(many);
  EXPECT_EQ(tooMany.error, runtime::error::subscriptOutOfRange);
  // The 601 entries before the failing one are still counted.
  EXPECT_EQ(tooMany.entries, 601u);
  ASSERT_EQ(tooMany.notes.size(), 1u);
  EXPECT_EQ(tooMany.notes[0].kind, Kind::tooMany);
  EXPECT_EQ(tooMany.notes[0].first, 602u);
}

// The examination says what the run's own loading does, for any bytes: the same number of
// entries and the same error, on lists made of the bytes the item rules treat apart.
TEST(OwnLists, ExaminationAgreesWithTheLoading) {
  // The fixed seed gives the same 3000 inputs in each run, so a failure can be repeated. The
  // values are reduced with % because the standard fixes the output of mt19937 but not that of its
  // distributions.
  std::mt19937 random(31);
  // CR LF is a piece besides CR and LF alone, so whole line ends turn up often and broken ones
  // too. The NUL is built by length, as the literal "\0" would convert to an empty string.
  const std::string pieces[] = {
      "a", "b c", " ", ",", "\"", "\r", "\n", "\r\n", "\x1a", std::string(1, '\0'), "\t", "\x84"};
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    // From 0 to 23 pieces, so the empty file is among the inputs. So few pieces cannot reach the
    // limit of 601 entries, which the tests above cover.
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) bytes += pieces[random() % std::size(pieces)];
    SCOPED_TRACE(testing::PrintToString(bytes));
    const OwnLists::Examined examined = OwnLists::examine(bytes);
    const Loaded loaded = load(bytes);
    EXPECT_EQ(examined.error, loaded.error);
    // After an error only the error numbers are compared; what the failed load left in its list is
    // not held against the examination.
    if (loaded.error == 0) {
      EXPECT_EQ(examined.entries, loaded.entries.size());
    }
    // Stops at the first input that disagrees, so that the trace shows one input and not
    // thousands.
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
