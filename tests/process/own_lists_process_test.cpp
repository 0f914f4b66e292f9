// Word lists of one's own with the built program: --make-lists turns UTF-8 texts into lists
// that a run then loads with the counts of their lines, refuses what no list can hold by file,
// line and column, and writes only below the start-up directory; --check-lists says what a
// run reads of each list.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "process/child_process.h"
#include "process/process_runner.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ChildOptions;
using testing_support::ChildResult;
using testing_support::readFile;
using testing_support::RunDirectory;
namespace fs = std::filesystem;

ChildResult run(const std::string& directory, std::vector<std::string> arguments) {
  ChildOptions options;
  options.arguments = std::move(arguments);
  options.setup = [] { ::setenv("LC_ALL", "C.UTF-8", 1); };
  return testing_support::runChild(directory, options, 30s);
}

void writeTexts(const std::string& directory, const std::vector<std::string>& texts) {
  fs::create_directories(directory);
  const char* names[] = {"kuka.txt", "tekee.txt", "kohde.txt", "milloin.txt", "missa.txt"};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    testing_support::writeFile(directory + "/" + names[i], texts[i]);
  }
}

TEST(OwnListsProcess, MadeListsLoadWithTheCountsOfTheirLines) {
  RunDirectory dir;
  // Commas, letters beyond ASCII, LF and CR LF line ends, a last line without its end.
  writeTexts(dir / "omat", {"\xc3\x84iti, is\xc3\xa4\nMummo\r\nVaari", "sy\xc3\xb6\n",
                            "kakkua\njuustoa\n", "aamulla\n", "k\xc3\xb6ökiss\xc3\xa4\n"});
  const ChildResult made = run(dir.path(), {"--make-lists", "omat"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_EQ(made.err, "");
  EXPECT_EQ(made.out,
            "omat/kuka.dat: 3 entries\nomat/tekee.dat: 1 entry\nomat/kohde.dat: 2 entries\n"
            "omat/milloin.dat: 1 entry\nomat/missa.dat: 1 entry\n");
  EXPECT_EQ(readFile(dir / "omat/kuka.dat"), "\"\x8eiti, is\x84\"\r\nMummo\r\nVaari\r\n");

  // A run loads them with those counts, and draws the entries whole.
  const ChildResult sentences = run(dir.path(), {"-n", "200", "--lists", "omat"});
  ASSERT_EQ(sentences.exitCode, 0) << sentences.err;
  EXPECT_NE(sentences.out.find("\xc3\x84iti, is\xc3\xa4 sy\xc3\xb6 "), std::string::npos);
  EXPECT_NE(sentences.out.find("Vaari sy\xc3\xb6 "), std::string::npos);
  ChildOptions dialogue;
  dialogue.arguments = {"--lists", "omat"};
  dialogue.input = "l.txt\n1\n\n";
  const ChildResult screen = testing_support::runChild(dir.path(), dialogue, 30s);
  ASSERT_EQ(screen.exitCode, 0) << screen.err;
  EXPECT_NE(screen.out.find("KUKA.DAT... OK.     (found 3 words)"), std::string::npos);
  EXPECT_NE(screen.out.find("KOHDE.DAT... OK.     (found 2 words)"), std::string::npos);

  const ChildResult checked = run(dir.path(), {"--check-lists", "omat"});
  EXPECT_EQ(checked.exitCode, 0) << checked.out;
  EXPECT_EQ(checked.out.substr(0, 39), "omat/kuka.dat: 3 entries from 3 lines\no");
}

TEST(OwnListsProcess, WhatNoListHoldsIsRefusedByLineAndColumn) {
  RunDirectory dir;
  writeTexts(dir / "omat", {"Mies\nhinta 5 \xe2\x82\xac\n", "\n", "a\n", "b\n", "c\n"});
  testing_support::writeFile(dir / "omat/kuka.dat", "ennallaan\r\n");
  const ChildResult made = run(dir.path(), {"--make-lists", "omat"});
  EXPECT_EQ(made.exitCode, 1);
  EXPECT_EQ(made.err,
            "quillborrow: omat/kuka.txt: line 2, column 9: a character that code page 437 lacks "
            "(U+20AC)\n"
            "quillborrow: omat/tekee.txt: line 1, column 1: an empty line, which would be an "
            "empty entry\n"
            "quillborrow: no list was written\n");
  EXPECT_EQ(made.out, "");
  EXPECT_EQ(readFile(dir / "omat/kuka.dat"), "ennallaan\r\n");
  EXPECT_FALSE(fs::exists(dir / "omat/kohde.dat"));
}

// The lists are written below the start-up directory, like every file the program writes.
TEST(OwnListsProcess, ListsAreMadeOnlyBelowTheStartupDirectory) {
  RunDirectory dir;
  const std::vector<std::string> texts = {"a\n", "b\n", "c\n", "d\n", "e\n"};
  writeTexts(dir / "work/sub", texts);
  writeTexts(dir / "outside", texts);
  fs::create_symlink(dir / "outside", dir / "work/link");
  const struct {
    std::string directory;
    int exitCode;
    const char* err;
  } cases[] = {
      {"../outside", 2, "quillborrow: --make-lists: '../outside' is not a directory below"},
      {dir / "outside", 2, "quillborrow: --make-lists: '"},
      {"link", 1, "quillborrow: link/kuka.dat: Leads outside the start-up directory"},
      {dir / "work/sub", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    const ChildResult made = run(dir / "work", {"--make-lists", c.directory});
    EXPECT_EQ(made.exitCode, c.exitCode) << made.err;
    EXPECT_EQ(made.err.substr(0, std::string(c.err).size()), c.err);
  }
  EXPECT_FALSE(fs::exists(dir / "outside/kuka.dat"));
  EXPECT_EQ(readFile(dir / "work/sub/missa.dat"), "e\r\n");
}

// What a run reads of each list, and why it differs from the lines; without a directory, the
// lists a run would read.
TEST(OwnListsProcess, CheckSaysWhatARunReads) {
  RunDirectory dir;
  fs::create_directories(dir / "l");
  testing_support::writeFile(dir / "l/kuka.dat", "Mies\nNainen\nLapsi\n");
  testing_support::writeFile(dir / "l/tekee.dat", "juoksee, hyppii\r\n");
  testing_support::writeFile(dir / "l/kohde.dat", "\"kirjan\r\nlehden\r\n");
  std::string many;
  for (int i = 0; i < 602; ++i) many += "paikka\r\n";
  testing_support::writeFile(dir / "l/milloin.dat", many);
  const ChildResult checked = run(dir.path(), {"--check-lists", "l"});
  EXPECT_EQ(checked.exitCode, 1);
  EXPECT_EQ(checked.out,
            "l/kuka.dat: 1 entry from 3 lines\n"
            "  lines 1 to 3 end with LF alone, not CR LF: they are read as one entry\n"
            "l/tekee.dat: 2 entries from 1 line\n"
            "  line 1 is 2 entries: a comma separates them\n"
            "l/kohde.dat: 1 entry from 2 lines\n"
            "  the double quote in line 1 holds lines 1 to 2 as one entry\n"
            "l/milloin.dat: 601 entries from 602 lines\n"
            "  line 602 is entry 602, one more than a list holds: a run stops there (Subscript "
            "out of range, error 9)\n"
            "l/missa.dat: No such file or directory\n");

  const ChildResult shipped = run(dir.path(), {"--check-lists"});
  EXPECT_EQ(shipped.exitCode, 0) << shipped.out;
  for (const char* list : testing_support::kListFiles) {
    const std::string name(list);
    const std::size_t lines = testing_support::listEntries(name.substr(0, name.find('.'))).size();
    EXPECT_NE(shipped.out.find("kamat/" + std::string(list) + ": " + std::to_string(lines) +
                               " entries from " + std::to_string(lines) + " lines\n"),
              std::string::npos)
        << shipped.out;
  }
}

// A list that waits on a FIFO is read as a run reads it, and a stop request ends the check
// with its exit code, saying nothing of a list it has not read.
TEST(OwnListsProcess, AStopEndsTheCheckOfAListThatWaits) {
  RunDirectory dir;
  fs::create_directories(dir / "l");
  ASSERT_EQ(::mkfifo((dir / "l/kuka.dat").c_str(), 0600), 0);
  ChildOptions options;
  options.arguments = {"--check-lists", "l"};
  testing_support::Child child(dir.path(), options);
  std::this_thread::sleep_for(500ms);
  child.signal(SIGINT);
  const ChildResult result = child.wait(30s);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 130);
  EXPECT_EQ(result.out, "");
}

}  // namespace
