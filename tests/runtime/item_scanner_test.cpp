// Cutting file text and typed text into items.
#include "runtime/item_scanner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "runtime/message_table.h"
#include "support/raised_error.h"
#include "support/test_host.h"

namespace error = runtime::error;

namespace {

using runtime::ItemKind;
using runtime::StringValue;
using testing_support::raisedError;

struct ItemScanner : ::testing::Test {
  testing_support::TestHost rig;
  runtime::ErrorTrap trap{rig.host};
  runtime::StringStore strings{trap};
  runtime::TextFile files{rig.files, trap};
  runtime::ItemScanner scanner{files, strings, trap};

  void openWith(const std::string& contents) {
    files.close(1);
    rig.files.addFile("list.dat", contents);
    files.open("list.dat", 1, runtime::TextFile::Mode::input);
  }

  // One string item, as the word lists are read.
  std::string readString(int channel) { return readString(scanner, channel); }
  static std::string readString(runtime::ItemScanner& from, int channel) {
    return std::get<std::string>(from.readItem(channel, ItemKind::string));
  }

  // String items read one statement at a time while the end test is false; the error number
  // that stopped the reading, if any.
  std::vector<std::string> readAll(int& error) {
    std::vector<std::string> items;
    error = raisedError(trap, [&] {
      while (!files.atEnd(1)) items.push_back(readString(1));
    });
    return items;
  }
};

TEST_F(ItemScanner, StringItemsFromAFile) {
  struct Case {
    std::string contents;
    std::vector<std::string> items;
    int error = 0;
  };
  const Case cases[] = {
      {"ab\r\ncd\r\n", {"ab", "cd"}},
      {"ab\r\ncd", {"ab", "cd"}},  // no final line end
      {"ab, cd\r\n", {"ab", "cd"}},
      {"\"a, b\"\r\n", {"a, b"}},
      {"\" a \"\r\n", {" a "}},        // blanks inside the quotes stay
      {"\"ab\"cd\r\n", {"ab", "cd"}},  // the second begins after the closing quote
      {"\"ab\"  ,cd\r\n", {"ab", "cd"}},
      {"\"ab\r\ncd,e", {"ab\r\ncd,e"}},       // no closing quote: to the end of the data
      {"\"a\r\nb\",c\r\n", {"a\r\nb", "c"}},  // line ends inside quotes
      {"\r\n", {""}},
      {",\r\n", {"", ""}},
      {"ab,\r\n", {"ab", ""}},
      {"  ab  \r\n", {"ab"}},
      {"a b  c \r\n", {"a b  c"}},  // blanks inside an unquoted item stay
      {"\tab\t\r\n", {"ab\t"}},     // stage 2 takes the leading TAB, the trailing one stays
      {"ab\ncd\r\n", {"abcd"}},     // an LF alone joins the lines
      {"ab\n\rcd\r\n", {"abcd"}},   // and so does LF CR
      {"a\nb\nc\n", {"abc"}},
      {"ab\r\r\n", {"ab", ""}},      // CR CR LF: the word, then an empty item
      {"ab\rcd\r\n", {"ab", "cd"}},  // a CR alone ends a line
      {"ab\r\n\x1A"
       "cd\r\n",
       {"ab"}},
      {"ab\x1A"
       "cd",
       {"ab"}},
      {"ab\r\n   ", {"ab"}, error::inputPastEnd},  // a last line of blanks cannot be read
      {"   ", {}, error::inputPastEnd},
      {std::string("a\0b\r\n", 5), {"ab"}},  // NUL is dropped
      {std::string("\"a\0b\"", 5), {"ab"}},
      {"\x84\x94 \x8E\x99\r\n", {"\x84\x94 \x8E\x99"}},
      {std::string(300, 'w') + "\r\n", {std::string(300, 'w')}},
      {std::string(1500, 'w') + "\r\nx", {std::string(1500, 'w'), "x"}},  // over many refills
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "contents=" << testing::PrintToString(c.contents));
    openWith(c.contents);
    int error = 0;
    EXPECT_EQ(readAll(error), c.items);
    EXPECT_EQ(error, c.error);
    if (error == 0) {
      EXPECT_TRUE(files.atEnd(1));
    }
    EXPECT_EQ(strings.used(), 0u);  // the raw text went back to the store
  }
}

TEST_F(ItemScanner, ReadingAtTheEndRaises62AndConsumesNothingMore) {
  openWith("x\r\n");
  EXPECT_EQ(readString(1), "x");
  EXPECT_EQ(raisedError(trap, [&] { readString(1); }), error::inputPastEnd);
  EXPECT_EQ(raisedError(trap, [&] { readString(1); }), error::inputPastEnd);
}

TEST_F(ItemScanner, EachStatementContinuesAfterTheLastByteConsumed) {
  openWith("a,b\r\nc");
  EXPECT_EQ(readString(1), "a");
  EXPECT_EQ(files.readByte(1), 'b');  // the comma went with the first item
  files.putBack(1);
  EXPECT_EQ(readString(1), "b");
  EXPECT_EQ(files.readByte(1), 'c');  // CR LF went with the second
}

TEST_F(ItemScanner, NumericItemsCutAtBlanksAndKeepLineFeeds) {
  struct Case {
    std::string contents;
    std::vector<std::string> raw;
  };
  const Case cases[] = {
      {"12 34\r\n", {"12", "34"}},     {"12,34\r\n", {"12", "34"}}, {"  7  ,8\r\n", {"7", "8"}},
      {"1\n2,3", {"1\n2", "3"}},       {"\"5\"\r\n", {"\"5\""}},  // no quotes for a number
      {"-1.5E3x 2", {"-1.5E3x", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "contents=" << testing::PrintToString(c.contents));
    openWith(c.contents);
    // The raw text of each item, as the conversion is given it.
    std::vector<std::string> raw;
    const auto record = [&](std::string_view text) {
      raw.emplace_back(text);
      return 0.0f;
    };
    while (!files.atEnd(1)) scanner.readItem(1, ItemKind::numeric, record);
    EXPECT_EQ(raw, c.raw);
  }

  // The raw text goes whole to the conversion.
  openWith("12 34\r\n");
  std::vector<std::string> seen;
  const auto convert = [&](std::string_view text) {
    seen.emplace_back(text);
    return static_cast<float>(text.size()) + 0.5f;
  };
  EXPECT_EQ(std::get<float>(scanner.readItem(1, ItemKind::numeric, convert)), 2.5f);
  const runtime::ItemScanner::Item item = scanner.readItem(1, ItemKind::numeric, convert);
  ASSERT_TRUE(std::holds_alternative<float>(item));
  EXPECT_EQ(std::get<float>(item), 2.5f);
  EXPECT_EQ(seen, (std::vector<std::string>{"12", "34"}));
}

TEST_F(ItemScanner, AnItemThatDoesNotFitRaises14) {
  runtime::StringStore small{trap, 100};
  runtime::ItemScanner tight{files, small, trap};
  openWith(std::string(99, 'a') + "\r\n" + std::string(101, 'b') + "\r\n");
  EXPECT_EQ(readString(tight, 1).size(), 99u);
  EXPECT_EQ(raisedError(trap, [&] { readString(tight, 1); }), error::outOfStringSpace);
  EXPECT_EQ(small.used(), 0u);

  openWith("\"" + std::string(5000, 'q'));  // an unclosed quote
  EXPECT_EQ(raisedError(trap, [&] { readString(tight, 1); }), error::outOfStringSpace);
}

TEST(ItemScannerStringValue, CutsTheValueOutOfAText) {
  struct Case {
    std::string text;
    std::size_t pos;
    StringValue expected;
  };
  const Case cases[] = {
      {"  name.txt  ", 0, {"name.txt", 12, 12}},
      {"\"a b\"", 0, {"a b", 5, 5}},
      {"\"abc", 0, {"abc", 4, 4}},
      {"ab , cd", 0, {"ab", 3, 3}},
      {"ab , cd", 4, {"cd", 7, 7}},
      {"\"a\" x", 0, {"a", 3, 4}},
      {"\"a\" \t\n, x", 0, {"a", 3, 6}},
      {"\t\nab\t", 0, {"ab\t", 5, 5}},
      {" \"x,y\" ", 0, {"x,y", 6, 7}},
      {"a\"b", 0, {"a\"b", 3, 3}},
      {",", 0, {"", 0, 0}},
      {"", 0, {"", 0, 0}},
      {"abc", 5, {"", 3, 3}},
      {"\x84\x94", 0, {"\x84\x94", 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "text=" << testing::PrintToString(c.text) << " pos=" << c.pos);
    const StringValue got = runtime::ItemScanner::stringValue(c.text, c.pos);
    EXPECT_EQ(got.value, c.expected.value);
    EXPECT_EQ(got.next, c.expected.next);
    EXPECT_EQ(got.terminator, c.expected.terminator);
  }
}

TEST(ItemScannerStringValue, PositionsStayInsideTheText) {
  const std::string alphabet = "a ,\"\t\n\x84";
  std::mt19937 random(62);
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    const int length = static_cast<int>(random() % 16);
    for (int i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
    const std::size_t pos = random() % (text.size() + 2);
    const StringValue got = runtime::ItemScanner::stringValue(text, pos);
    SCOPED_TRACE(testing::PrintToString(text) + " at " + std::to_string(pos));
    ASSERT_LE(got.next, text.size());
    ASSERT_GE(got.terminator, got.next);
    ASSERT_LE(got.terminator, text.size());
    ASSERT_LE(got.value.size(), text.size());
    if (got.terminator < text.size()) {
      ASSERT_FALSE(text[got.terminator] == ' ' || text[got.terminator] == '\t' ||
                   text[got.terminator] == '\n');
    }
  }
}

}  // namespace
