// The built program loading word lists from a kamat/ directory made for each test: the progress
// rows, the failure message, the diagnostic and the exit code, and hostile lists that must end
// in a clean failure (or a load) within bounded time and memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

#include "process/child_process.h"
#include "process/process_runner.h"

namespace {

namespace fs = std::filesystem;
using testing_support::kListFiles;
using testing_support::runProgram;
using testing_support::writeFile;

// Both expected texts below are put together from this prefix, so a change to the start-up screen
// reaches these tests through the one constant.
const std::string kBanner = testing_support::kStartupScreen;
// Starts with a line end because the label of the list that failed is still open on its row; the
// CR LF closes that row before the message.
const std::string kFailure =
    "\r\n"
    " Jokin tiedosto puuttuu/on lukukelvoton/vaurioitunut tai\r\n"
    " sanoja oli tiedostoissa liikaa !!!\r\n"
    " Asenna ohjelma uudelleen tai tarkasta KAMAT hakemiston tiedostot !\r\n";
// In the order of kListFiles, so one index serves for label, file and count. The first label is 14
// characters long, a length the hostile list test relies on.
const char* const kLabels[] = {"   KUKA.DAT...", "   TEKEE.DAT...", "   KOHDE.DAT...",
                               "   MILLOIN.DAT...", "   MISSA.DAT..."};

// A start-up directory with five small lists of 3, 2, 1, 4 and 5 words.
struct Installation {
  // A member initializer, so the directory exists before the constructor body creates kamat/ in
  // it.
  std::string dir = testing_support::makeTempDirectory();
  Installation() {
    fs::create_directory(dir + "/kamat");
    // Words per list must agree with kCounts. The bytes \x84 and \x94 are ä and ö in code page
    // 437, one byte a letter.
    const char* const lists[] = {"mies\r\nnainen\r\nlapsi\r\n", "lukee\r\nsy\x94\r\n", "kirjaa\r\n",
                                 "aamulla\r\nillalla\r\nt\x84n\x84\x84n\r\nhuomenna\r\n",
                                 "kotona\r\ntalossa\r\nmets\x84ss\x84\r\nkaupassa\r\nkoulussa\r\n"};
    for (int i = 0; i < 5; ++i) writeFile(list(i), lists[i]);
  }
  ~Installation() { fs::remove_all(dir); }
  std::string list(int i) const { return dir + "/kamat/" + kListFiles[i]; }
};

// Where the built program looks for installed lists (none are there).
std::string installedLists() {
  // The executable's real path is the base, then any ".." in the relative part is folded away as
  // text. The final slash is part of the diagnostic this is compared with.
  return (fs::canonical(QB_BINARY).parent_path() / QB_LISTS_FROM_EXECUTABLE)
             .lexically_normal()
             .string() +
         "/";
}

// row(0, 3) gives "   KUKA.DAT... OK.     (found 3 words)" and CR LF.
std::string row(int i, int count) {
  return std::string(kLabels[i]) + " OK.     (found " + std::to_string(count) + " words)\r\n";
}

// Word counts of the lists that Installation writes, to be changed together with them.
const int kCounts[] = {3, 2, 1, 4, 5};

// The rows of the lists before `failing`, then its label alone.
std::string rowsUpTo(int failing) {
  // rowsUpTo(2) is the banner, the rows for 3 and 2 words, then "   KOHDE.DAT..." with no line
  // end, which kFailure supplies.
  std::string text = kBanner;
  for (int i = 0; i < failing; ++i) text += row(i, kCounts[i]);
  return text + kLabels[failing];
}

constexpr bool kSanitized = testing_support::kSanitizedBuild;

// Answers for the dialogue that follows the loading: a file name, a count and the key.
const std::string kAnswers = "out.txt\n10\n\n";

// Runs the program with its address space limited (not under the sanitizer, which needs more,
// nor under an emulator, which reserves the guest's whole address space at its start).
testing_support::ProcessResult runBounded(const std::string& dir) {
  const bool bounded = !kSanitized && !testing_support::emulated();
  return runProgram(dir, kAnswers, bounded ? "ulimit -v 100000 &&" : "");
}

TEST(LoadingProcess, FiveListsLoadAndTheSystemIsReady) {
  Installation install;
  const auto result = runProgram(install.dir, kAnswers);
  std::string expected = kBanner;
  for (int i = 0; i < 5; ++i) expected += row(i, kCounts[i]);
  expected += "\r\n\r\n All systems ready !!!\r\n";
  // Compared as a prefix, since the dialogue's own output follows.
  EXPECT_EQ(result.out.substr(0, expected.size()), expected);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
}

TEST(LoadingProcess, TheShippedListsLoad) {
  // Run on a copy, so that the output file lands in the scratch directory and not in the source
  // tree.
  const std::string dir = testing_support::makeTempDirectory();
  fs::copy(std::string(QB_SOURCE_DIR) + "/kamat", dir + "/kamat");
  std::string expected = kBanner;
  for (int i = 0; i < 5; ++i) {
    // One entry a line, each ended by CR LF.
    const std::string text = testing_support::readFile(dir + "/kamat/" + kListFiles[i]);
    int lines = 0;
    // Steps over both bytes of a found CR LF before searching on; text after the last one would
    // not be counted.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2)) {
      ++lines;
    }
    // The expected row is counted from the same file the program reads, so without this floor a
    // list cut short would still match itself.
    EXPECT_GE(lines, 200);
    expected += row(i, lines);
  }
  expected += "\r\n\r\n All systems ready !!!\r\n";
  const auto result = runProgram(dir, kAnswers);
  EXPECT_EQ(result.out.substr(0, expected.size()), expected);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  fs::remove_all(dir);
}

TEST(LoadingProcess, EachFailureOfLoadingShowsTheRowsThenTheMessage) {
  struct Case {
    const char* what;
    int failing;  // the list whose label stands alone
    // Applied to a complete installation, so the lists before the failing one still load and show
    // their usual rows.
    std::function<void(const Installation&)> damage;
    std::string diagnostic;
  };
  const Case cases[] = {
      {"a missing list", 1, [](const Installation& in) { fs::remove(in.list(1)); },
       "quillborrow: kamat/tekee.dat: No such file or directory (File not found, error 53)\n"},
      {"no kamat directory", 0, [](const Installation& in) { fs::remove_all(in.dir + "/kamat"); },
       "quillborrow: kamat/kuka.dat: No word lists in kamat/ or " + installedLists() +
           " (Path not found, error 76)\n"},
      {"a directory in place of a list", 2,
       [](const Installation& in) {
         // The file has to go first: a directory cannot be created over it.
         fs::remove(in.list(2));
         fs::create_directory(in.list(2));
       },
       "quillborrow: kamat/kohde.dat: Is a directory (Path/File access error, error 75)\n"},
      {"a list of 602 items", 3,
       [](const Installation& in) {
         // One item more than the 601 that still load.
         std::string text;
         for (int i = 0; i < 602; ++i) text += "sana\r\n";
         writeFile(in.list(3), text);
       },
       "quillborrow: kamat/milloin.dat: Subscript out of range (error 9)\n"},
      {"a list ending in blanks", 4,
       [](const Installation& in) { writeFile(in.list(4), "kotona\r\n   "); },
       "quillborrow: kamat/missa.dat: Input past end of file (error 62)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Installation install;
    c.damage(install);
    const auto result = runProgram(install.dir, "");
    // The whole output is compared, so nothing may follow the failure message; that is why no
    // answers are supplied.
    EXPECT_EQ(result.out, rowsUpTo(c.failing) + kFailure);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, c.diagnostic);
  }
}

TEST(LoadingProcess, HostileListsEndCleanly) {
  struct Case {
    const char* what;
    // A function, so that a list of many megabytes is built when its case runs and not while the
    // table is set up.
    std::function<std::string()> contents;  // the first list
    int error;                              // 0: either a load or any clean failure
  };
  const Case cases[] = {
      {"binary garbage",
       [] {
         // A fixed seed gives the same bytes on every run, so a failure can be repeated.
         std::mt19937 random(2000);
         std::string bytes(256 * 1024, '\0');
         for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
         return bytes;
       },
       0},
      {"50 MB of lines",
       [] {
         // Items of 17 bytes reach the 602nd after some 10 KB of text, so the item count ends the
         // load (error 9) long before the string budget could (error 14).
         std::string text;
         text.reserve(50u << 20);
         while (text.size() < (50u << 20)) text += "sana sanan per\x84\x84n\r\n";
         return text;
       },
       9},
      {"a 50 MB line", [] { return std::string(50u << 20, 'a'); }, 14},
      {"an unclosed quote over 40 MB",
       [] { return "sana\r\n\"alkaa" + std::string(40u << 20, 'q') + "\r\n"; }, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Installation install;
    // The contents are a temporary, released at the end of this statement and so before the
    // program starts.
    writeFile(install.list(0), c.contents());
    const auto result = runBounded(install.dir);
    // An end by a signal shows up as 128 or more (139 for a segmentation fault) and stops the test
    // here.
    ASSERT_TRUE(result.exitCode == 0 || result.exitCode == 1) << result.exitCode << result.err;
    if (result.exitCode == 1) {
      // 14 is the length of kLabels[0]; what follows the label depends on the failure.
      EXPECT_EQ(result.out.substr(0, kBanner.size() + 14), kBanner + kLabels[0]);
      // Without this, a shorter output would make the subtraction below wrap round and substr
      // throw.
      ASSERT_GE(result.out.size(), kFailure.size());
      EXPECT_EQ(result.out.substr(result.out.size() - kFailure.size()), kFailure);
      // rfind from position 0 tests for a prefix without searching the rest.
      EXPECT_EQ(result.err.rfind("quillborrow: ", 0), 0u) << result.err;
    }
    if (c.error != 0) {
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.err.rfind("quillborrow: kamat/kuka.dat: ", 0), 0u) << result.err;
      const std::string ending = "(error " + std::to_string(c.error) + ")\n";
      // The min keeps the start in range: "(error 14)" with its newline is 11 characters, and a
      // shorter text is compared whole and fails normally.
      EXPECT_EQ(result.err.substr(result.err.size() - std::min(result.err.size(), ending.size())),
                ending)
          << result.err;
    }
  }
}

}  // namespace
