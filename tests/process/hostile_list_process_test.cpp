// Hostile word lists on the built program: each either loads within the string budget or ends
// in the failure message with the right error number, in bounded time and memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "process/child_process.h"
#include "process/process_runner.h"

namespace {

using testing_support::ChildOptions;
using testing_support::kFailureMessage;
using testing_support::RunDirectory;

// Peak memory allowed for any of these runs. The string budget is 16 MB; the rest is the
// program, its buffers and (in the sanitizer build) the sanitizers' own bookkeeping.
constexpr long kPeakLimitKilobytes = 1024 * 1024;

// The lists are written piece by piece, so that the test process stays small: a child's peak
// memory counts what its parent held when it was forked.
class ListWriter {
 public:
  explicit ListWriter(const std::string& path) : out_(path, std::ios::binary | std::ios::trunc) {}
  ListWriter& text(const std::string& piece) {
    out_ << piece;
    return *this;
  }
  ListWriter& repeat(const std::string& unit, std::size_t times) {
    for (std::size_t i = 0; i < times; ++i) out_ << unit;
    return *this;
  }
  // Random bytes; with `withoutEnd` no 0x1A byte (which would end the data early).
  ListWriter& random(std::size_t size, std::uint32_t seed, bool withoutEnd) {
    std::mt19937 random(seed);
    std::string chunk;
    while (size > 0) {
      chunk.assign(std::min<std::size_t>(size, 1 << 16), '\0');
      for (char& c : chunk) {
        c = static_cast<char>(random() & 0xFF);
        if (withoutEnd && c == '\x1a') c = 'z';
      }
      out_ << chunk;
      size -= chunk.size();
    }
    return *this;
  }

 private:
  std::ofstream out_;
};

struct HostileList {
  const char* name;
  void (*write)(ListWriter&);
  int error;    // 0: the list loads
  float count;  // the count shown when it loads
};

const HostileList kLists[] = {
    // 50 MB of long lines, far beyond the string budget.
    {"FiftyMegabytesOfLongLines",
     [](ListWriter& w) { w.repeat(std::string(83'000, 'a') + "\r\n", 632); }, 14, 0},
    // 50 MB of short lines: the 602nd item ends it long before the end of the file.
    {"FiftyMegabytesOfShortLines",
     [](ListWriter& w) { w.repeat("sana\r\n", 50 * 1024 * 1024 / 6); }, 9, 0},
    // One quote that never closes: everything after it is one item, too large to hold.
    {"UnclosedQuoteOverTwentyMegabytes",
     [](ListWriter& w) { w.text("\"alku\r\n").repeat("rivi, jossa on pilkku\r\n", 900'000); }, 14,
     0},
    // The same over a megabyte fits: one item.
    {"UnclosedQuoteOverOneMegabyte",
     [](ListWriter& w) { w.text("\"alku\r\n").repeat("rivi, jossa on pilkku\r\n", 45'000); }, 0, 1},
    {"SixHundredAndOneEmptyItems", [](ListWriter& w) { w.repeat("\r\n", 601); }, 0, 601},
    {"SixHundredAndTwoItems", [](ListWriter& w) { w.repeat("sana\r\n", 602); }, 9, 0},
    {"SixHundredAndTwoItemsTheLastEmpty",
     [](ListWriter& w) { w.repeat("sana\r\n", 601).text("\r\n"); }, 9, 0},
    // Lines of 100,000 bytes: 100 of them fit the budget, 200 do not.
    {"HundredLinesOfHundredThousandBytes",
     [](ListWriter& w) { w.repeat(std::string(100'000, 'x') + "\r\n", 100); }, 0, 100},
    {"TwoHundredLinesOfHundredThousandBytes",
     [](ListWriter& w) { w.repeat(std::string(100'000, 'x') + "\r\n", 200); }, 14, 0},
    // A last line of blanks cannot be read to its end.
    {"TrailingBlanks", [](ListWriter& w) { w.text("sana\r\n").text(std::string(100'000, ' ')); },
     62, 0},
};

void PrintTo(const HostileList& list, std::ostream* os) { *os << list.name; }

class HostileListProcess : public testing::TestWithParam<HostileList> {};

TEST_P(HostileListProcess, LoadsOrFailsWithItsErrorInBoundedMemory) {
  const HostileList& list = GetParam();
  RunDirectory dir;
  {
    ListWriter writer(dir / "kamat/kuka.dat");
    list.write(writer);
  }
  ChildOptions options;
  options.input = "out.txt\n0\n\n";
  const auto result = testing_support::runChild(dir.path(), options);
  std::cout << "[ peak     ] " << list.name << ": " << result.peakKilobytes / 1024
            << " MB (test process at fork " << result.parentKilobytes / 1024 << " MB), "
            << result.seconds << " s\n";
  ASSERT_FALSE(result.timedOut);
  EXPECT_LT(result.peakKilobytes, kPeakLimitKilobytes);
  if (list.error == 0) {
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::string count = std::to_string(static_cast<int>(list.count));
    EXPECT_NE(result.out.find("   KUKA.DAT... OK.     (found " + count + " words)\r\n"),
              std::string::npos)
        << result.out.substr(0, 2000);
    EXPECT_EQ(result.out.find(kFailureMessage), std::string::npos);
  } else {
    EXPECT_EQ(result.exitCode, 1);
    // The label stands alone, the failure message follows, and standard error names the error.
    EXPECT_NE(result.out.find("   KUKA.DAT...\r\n" + kFailureMessage), std::string::npos)
        << result.out.substr(0, 2000);
    EXPECT_NE(result.err.find("error " + std::to_string(list.error) + ")"), std::string::npos)
        << result.err;
  }
}

std::string listName(const testing::TestParamInfo<HostileList>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Lists, HostileListProcess, testing::ValuesIn(kLists), listName);

// Random binary: what the item rules make of it is not known beforehand, but it is one of the
// ways a list can end, never a crash or a hang. Every other file has its 0x1A bytes (which end
// the data) replaced, so that the whole file is read.
TEST(HostileListProcess, RandomBinaryListsLoadOrFailWithAListError) {
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    RunDirectory dir;
    constexpr std::size_t kSizes[] = {1 << 10, 1 << 10, 1 << 15, 1 << 15,
                                      1 << 20, 1 << 20, 1 << 25, 1 << 25};  // 1 KB to 32 MB
    const std::size_t size = kSizes[seed - 1];
    ListWriter(dir / "kamat/tekee.dat").random(size, seed, seed % 2 == 0);
    ChildOptions options;
    options.input = "out.txt\n0\n\n";
    const auto result = testing_support::runChild(dir.path(), options);
    std::cout << "[ peak     ] random " << size << " bytes: " << result.peakKilobytes / 1024
              << " MB (test process at fork " << result.parentKilobytes / 1024 << " MB), "
              << result.seconds << " s, exit " << result.exitCode << "\n";
    ASSERT_FALSE(result.timedOut);
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_LT(result.peakKilobytes, kPeakLimitKilobytes);
    if (result.exitCode == 0) {
      EXPECT_NE(result.out.find("   TEKEE.DAT... OK.     (found "), std::string::npos);
    } else {
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_NE(result.out.find("   TEKEE.DAT...\r\n" + kFailureMessage), std::string::npos);
      const bool listError = result.err.find("error 9)") != std::string::npos ||
                             result.err.find("error 14)") != std::string::npos ||
                             result.err.find("error 62)") != std::string::npos;
      EXPECT_TRUE(listError) << result.err;
    }
  }
}

}  // namespace
