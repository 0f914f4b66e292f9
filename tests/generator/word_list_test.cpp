// Loading the word lists from their files.
#include "generator/word_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/message_table.h"
#include "support/raised_error.h"
#include "support/test_host.h"

namespace error = runtime::error;

namespace {

using generator::WordList;
using testing_support::raisedError;

// Entries are numbered from 1 and end in CR LF: lines(3) is "w1\r\nw2\r\nw3\r\n", so entry i of
// the loaded list is "w" followed by i + 1.
std::string lines(int count, const std::string& last = "") {
  std::string text;
  for (int i = 1; i <= count; ++i)
    text += (i == count && !last.empty() ? last : "w" + std::to_string(i)) + "\r\n";
  return text;
}

// Members are constructed in the order written, and each takes references to earlier ones, so they
// cannot be reordered freely. The fixture has the same name as the class under test, which is why
// the tests write generator::WordListSet in full.
struct WordListSet : ::testing::Test {
  testing_support::TestHost rig;
  runtime::ErrorTrap trap{rig.host};
  runtime::StringStore strings{trap};
  runtime::TextFile files{rig.files, trap};
  runtime::ItemScanner scanner{files, strings, trap};
  generator::WordListSet lists{files, scanner, strings, trap};

  // Reads by index without asking count(), so a caller can look past the last entry and see that
  // the place there is empty.
  std::vector<std::string> entries(int number, int upTo) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(upTo));
    for (int i = 0; i < upTo; ++i) out.push_back(lists.list(number).entry(i));
    return out;
  }
};

TEST_F(WordListSet, LabelsAndFilesInTheirOrder) {
  const std::string_view labels[] = {"   KUKA.DAT...", "   TEKEE.DAT...", "   KOHDE.DAT...",
                                     "   MILLOIN.DAT...", "   MISSA.DAT..."};
  const std::string_view names[] = {"kamat\\kuka.dat", "kamat\\tekee.dat", "kamat\\kohde.dat",
                                    "kamat\\milloin.dat", "kamat\\missa.dat"};
  // Lists are numbered from 1 and the arrays from 0, hence n - 1. Nothing has been loaded yet, so
  // each list must start with a count of 0 and an empty first entry.
  for (int n = 1; n <= generator::WordListSet::kLists; ++n) {
    EXPECT_EQ(generator::WordListSet::label(n), labels[n - 1]);
    EXPECT_EQ(generator::WordListSet::fileName(n), names[n - 1]);
    EXPECT_EQ(lists.list(n).count(), 0.0f);
    EXPECT_EQ(lists.list(n).entry(0), "");
  }
  // Outside 1 to 5 the label and the file name are merely empty, while load() raises an error.
  EXPECT_EQ(generator::WordListSet::label(6), "");
  EXPECT_EQ(generator::WordListSet::fileName(0), "");
  EXPECT_EQ(raisedError(trap, [&] { lists.load(0); }), error::subscriptOutOfRange);
  EXPECT_EQ(raisedError(trap, [&] { lists.load(6); }), error::subscriptOutOfRange);
}

TEST_F(WordListSet, LoadsAFileIntoItsList) {
  struct Case {
    std::string contents;
    float count;
    std::vector<std::string> entries;  // the first ones
  };
  // The rows load into the same list one after another, so each also shows that the previous
  // contents are gone: after the three words of the first row, the empty file must leave entry 0
  // empty. A closing "" in a row checks the place just after the last entry. LF alone ends no
  // entry, so three such lines become the single entry "yksikaksikolme".
  const Case cases[] = {
      {"yksi\r\nkaksi\r\nkolme\r\n", 3, {"yksi", "kaksi", "kolme", ""}},
      {"", 0, {""}},
      {"yksi\r\n\r\nkolme\r\n", 3, {"yksi", "", "kolme"}},
      {"yksi,kaksi\r\n", 2, {"yksi", "kaksi"}},
      {"yksi\r\nkaksi", 2, {"yksi", "kaksi"}},
      {"yksi\r\n\x1A", 1, {"yksi", ""}},
      {"yksi\r\n\x1Akaksi\r\n", 1, {"yksi", ""}},
      {"yksi\nkaksi\nkolme\n", 1, {"yksikaksikolme", ""}},
      {"\"iso, vanha talo\"\r\n", 1, {"iso, vanha talo"}},
      {"p\x84iv\x84ll\x84\r\n", 1, {"p\x84iv\x84ll\x84"}},
      {lines(601), 601, {"w1", "w2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "contents=" << testing::PrintToString(c.contents.substr(0, 40)));
    rig.files.addFile("kamat/kohde.dat", c.contents);
    lists.load(3);
    EXPECT_EQ(lists.list(3).count(), c.count);
    EXPECT_EQ(entries(3, static_cast<int>(c.entries.size())), c.entries);
    // Each load must close its channel, as the next round opens a file on it again.
    EXPECT_FALSE(files.isOpen(generator::WordListSet::kChannel));
  }
  // Relies on the row of 601 lines being the last one loaded. Index 600 holds the last entry, and
  // the indexes on either side of the range, 601 and -1, give an empty string.
  EXPECT_EQ(lists.list(3).entry(600), "w601");
  EXPECT_EQ(lists.list(3).entry(601), "");
  EXPECT_EQ(lists.list(3).entry(-1), "");
}

// A plain test with a host made for each case, because the cases need kamat to be a directory, a
// file or absent, which one file system cannot be at once. It has a suite name of its own since
// GoogleTest does not let TEST and TEST_F share one.
TEST(WordListSetLoad, FailsWithTheErrorOfWhatIsWrong) {
  using Files = platform::MemoryFileSystem;
  struct Case {
    const char* what;
    std::function<void(Files&)> setUp;
    int error;
  };
  const Case cases[] = {
      {"602 items", [](Files& f) { f.addFile("kamat/kuka.dat", lines(602)); },
       error::subscriptOutOfRange},
      {"602nd empty", [](Files& f) { f.addFile("kamat/kuka.dat", lines(601) + "\r\n"); },
       error::subscriptOutOfRange},
      {"ends in blanks", [](Files& f) { f.addFile("kamat/kuka.dat", "a\r\n  "); },
       error::inputPastEnd},
      {"missing file", [](Files& f) { f.addDirectory("kamat"); }, error::fileNotFound},
      {"missing kamat", [](Files&) {}, error::pathNotFound},
      {"kamat is a file", [](Files& f) { f.addFile("kamat", "x"); }, error::pathNotFound},
      {"a directory", [](Files& f) { f.addDirectory("kamat/kuka.dat"); },
       error::pathFileAccessError},
      {"unreadable",
       [](Files& f) {
         // The file must exist with something in it, so that the load gets as far as the read that
         // is made to fail.
         f.addFile("kamat/kuka.dat", "a");
         f.fail(Files::Operation::read, "kamat/kuka.dat", platform::FileFailure::deviceError);
       },
       57},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TestHost host;
    runtime::ErrorTrap trap{host.host};
    runtime::StringStore strings{trap};
    runtime::TextFile files{host.files, trap};
    runtime::ItemScanner scanner{files, strings, trap};
    generator::WordListSet lists{files, scanner, strings, trap};
    // Only the file system is prepared here; nothing is opened before load(), so it may come after
    // the runtime is built.
    c.setUp(host.files);
    EXPECT_EQ(raisedError(trap, [&] { lists.load(1); }), c.error);
  }
}

TEST_F(WordListSet, EntriesCountAgainstTheStringStore) {
  rig.files.addFile("kamat/missa.dat", "talossa\r\n\r\nmets\x84ss\x84\r\n");
  lists.load(5);
  // "talossa" takes 7 bytes and the third entry 8, each \x84 being one byte; the empty entry
  // between them takes none.
  EXPECT_EQ(strings.used(), 7u + 8u);
  for (int n = 1; n <= 4; ++n) {
    // substr(6) cuts off the six characters of "kamat\", because the in-memory files are added
    // under a path with a forward slash.
    rig.files.addFile(
        std::string("kamat/") + std::string(generator::WordListSet::fileName(n)).substr(6),
        "x\r\n");
  }
  // Only list 1 is loaded, adding the one byte of "x". The strings of list 5 must stay in the
  // store and remain readable.
  lists.load(1);
  EXPECT_EQ(strings.used(), 7u + 8u + 1u);
  EXPECT_EQ(lists.list(5).entry(2), "mets\x84ss\x84");
  EXPECT_EQ(lists.list(1).entry(0), "x");
}

TEST_F(WordListSet, FiveListsOfLongPhrasesFitTheStore) {
  // Five lists of 601 phrases of 200 bytes come to 601,000 bytes, all held at the same time.
  const std::string phrase(200, 'a');
  std::string text;
  for (int i = 0; i < WordList::kEntries; ++i) text += phrase + "\r\n";
  for (int n = 1; n <= generator::WordListSet::kLists; ++n) {
    rig.files.addFile(
        std::string("kamat/") + std::string(generator::WordListSet::fileName(n)).substr(6), text);
    lists.load(n);
    EXPECT_EQ(lists.list(n).count(), 601.0f);
  }
  // Checked after the last load, when all five lists are in the store together.
  EXPECT_LT(strings.used(), runtime::StringStore::kCapacity);
}

}  // namespace
