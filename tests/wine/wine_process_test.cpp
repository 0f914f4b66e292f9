// The Windows program under wine with redirected standard input and output, beside the Linux
// program given the same answers and lists: the same screen text byte for byte (the
// sentences aside, which follow the clock), the same files, the same failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "process/child_process.h"
#include "process/process_runner.h"
#include "wine/wine_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::kGenerating;
using testing_support::readFile;
using testing_support::RunDirectory;
using testing_support::runProgram;
using testing_support::runWine;
using testing_support::SentenceChecker;
using testing_support::splitLines;
using testing_support::writeFile;
using testing_support::writeLists;

const std::string kDone = "\r\n Kaikki lauseet generoitu valmiiksi !";

// The screen text split around the sentences: before them, the sentences, after them.
struct Screen {
  std::string before;
  std::string sentences;
  std::string after;
};

Screen splitScreen(const std::string& out) {
  Screen screen;
  const std::size_t start = out.find(kGenerating);
  const std::size_t end = out.find(kDone);
  if (start == std::string::npos || end == std::string::npos || end < start) {
    screen.before = out;
    return screen;
  }
  const std::size_t from = start + kGenerating.size();
  screen.before = out.substr(0, from);
  screen.sentences = out.substr(from, end - from);
  screen.after = out.substr(end);
  return screen;
}

std::string withoutBlanks(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(),
                            [](char c) { return c == ' ' || c == '\r' || c == '\n'; }),
             text.end());
  return text;
}

// The output file's lines: `count` sentences and the two notice lines.
void expectSentenceFile(const std::string& bytes, std::size_t count, const std::string& screen) {
  bool whole = false;
  const std::vector<std::string> lines = splitLines(bytes, whole);
  EXPECT_TRUE(whole);
  ASSERT_EQ(lines.size(), count + 2);
  const SentenceChecker checker;
  std::string sentences;
  for (std::size_t i = 0; i < count; ++i) {
    EXPECT_TRUE(checker.isSentence(lines[i])) << lines[i];
    sentences += lines[i];
  }
  // The screen showed the same sentences, in the same order.
  EXPECT_EQ(withoutBlanks(screen), withoutBlanks(sentences));
}

TEST(WineProcess, ATenSentenceRunShowsWhatTheLinuxProgramShows) {
  RunDirectory linux;
  RunDirectory windows;
  const std::string answers = "lauseet.txt\n10\n\n";
  const auto expected = runProgram(linux.path(), answers);
  const auto got = runWine(windows.path(), answers);
  ASSERT_FALSE(got.timedOut);
  EXPECT_EQ(got.exitCode, 0);
  EXPECT_EQ(got.exitCode, expected.exitCode);
  EXPECT_EQ(got.err, expected.err);
  // The start-up screen, the lists, the answers and the farewell byte for byte.
  const Screen want = splitScreen(expected.out);
  const Screen have = splitScreen(got.out);
  ASSERT_FALSE(have.sentences.empty()) << got.out;
  EXPECT_EQ(have.before, want.before);
  EXPECT_EQ(have.after, want.after);
  EXPECT_EQ(have.before.substr(0, testing_support::kStartupScreen.size()),
            testing_support::kStartupScreen);
  // The file: ten sentences and the notice, the notice as the Linux program writes it.
  const std::string file = readFile(windows / "lauseet.txt");
  expectSentenceFile(file, 10, have.sentences);
  const std::string linuxFile = readFile(linux / "lauseet.txt");
  EXPECT_EQ(file.substr(file.rfind("\r\n", file.size() - 3)),
            linuxFile.substr(linuxFile.rfind("\r\n", linuxFile.size() - 3)));
}

// Text written as Windows writes it: each line end is CR LF.
std::string windowsLines(const std::string& text) {
  std::string lines;
  for (char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return lines;
}

TEST(WineProcess, ArgumentsAreAnsweredAsOnLinux) {
  const std::vector<std::string> cases[] = {
      {"--help"}, {"-h"}, {"--version"}, {"--bogus"}, {"--version", "x"}};
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(arguments.front() + (arguments.size() > 1 ? " " + arguments.back() : ""));
    RunDirectory windows;
    testing_support::ChildOptions options;
    options.arguments = arguments;
    const auto expected = testing_support::runChild(windows.path(), options);
    const auto got = runWine(windows.path(), "", std::chrono::seconds(60), arguments);
    EXPECT_EQ(got.exitCode, expected.exitCode);
    EXPECT_EQ(got.out, windowsLines(expected.out));
    EXPECT_EQ(got.err, windowsLines(expected.err));
  }
}

// The batch mode and the seed: the same sentences as the Linux program, byte for byte; the text
// in UTF-8 with LF line ends (standard output is no console here), the files as the dialogue
// writes them, and a seeded dialogue's screen text whole, its sentences included.
TEST(WineProcess, TheBatchModeAndTheSeedGiveTheLinuxProgramsSentences) {
  const struct {
    std::vector<std::string> arguments;
    std::string answers;  // for the dialogue
    std::string file;     // the file both write, if any
  } cases[] = {
      {{"-n", "300", "--seed", "12345"}, "", ""},
      {{"-n", "300", "--seed", "12345", "-o", "b.txt"}, "", "b.txt"},
      {{"--count=40", "--seed=45296.78", "--output=p\xc3\xa4\xc3\xa4.txt"},
       "",
       "p\xc3\xa4\xc3\xa4.txt"},
      {{"--seed", "12345"}, "a.txt\n300\n\n", "a.txt"},
      {{"-n", "12abc"}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    RunDirectory linux;
    RunDirectory windows;
    testing_support::ChildOptions options;
    options.arguments = c.arguments;
    options.input = c.answers;
    const auto expected = testing_support::runChild(linux.path(), options);
    const auto got = runWine(windows.path(), c.answers, std::chrono::seconds(60), c.arguments);
    ASSERT_FALSE(got.timedOut);
    EXPECT_EQ(got.exitCode, expected.exitCode);
    EXPECT_EQ(got.out, expected.out);
    // The refusal comes from the C run-time's text mode, which ends its lines as Windows does.
    EXPECT_EQ(got.err, expected.exitCode == 2 ? windowsLines(expected.err) : expected.err);
    if (!c.file.empty()) {
      const std::string file = readFile(windows / c.file);
      EXPECT_FALSE(file.empty());
      EXPECT_EQ(file, readFile(linux / c.file));
    }
  }
}

// Lists whose entries hold control bytes, and one whose quoted entry holds line ends: the
// redirected text is the Linux program's, one line a sentence, each control byte as its glyph
// in UTF-8; the -o file keeps the entries' bytes, as the dialogue's does.
TEST(WineProcess, TheBatchModesTextIsOneLineASentenceOfGlyphs) {
  const std::string entries[5] = {"Evil\x1b[?25l\x1b]2;pwned\x07\x7f", "tekee", "\"\r\nA\r\nB\"",
                                  "milloin\x1e", "missa\t"};
  const std::string line =
      "Evil\u2190[?25l\u2190]2;pwned\u2022\u2302 tekee \u266a\u25d9A\u266a\u25d9B milloin\u25b2 "
      "missa\u25cb\n";
  RunDirectory linux;
  RunDirectory windows;
  writeLists(linux / "kamat", entries);
  writeLists(windows / "kamat", entries);
  const struct {
    std::vector<std::string> arguments;
    std::string out;
  } cases[] = {{{"-n", "3"}, line + line + line}, {{"-n", "3", "-o", "c.txt"}, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    testing_support::ChildOptions options;
    options.arguments = c.arguments;
    const auto expected = testing_support::runChild(linux.path(), options);
    const auto got = runWine(windows.path(), "", std::chrono::seconds(60), c.arguments);
    ASSERT_FALSE(got.timedOut);
    EXPECT_EQ(got.exitCode, 0) << got.err;
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(got.out, expected.out);
  }
  EXPECT_EQ(readFile(windows / "c.txt"), readFile(linux / "c.txt"));
  EXPECT_NE(readFile(windows / "c.txt").find("\x1b[?25l"), std::string::npos);
}

// A diagnostic line of the Linux program with the host's words for the failure put in
// Windows' words: "quillborrow: <path>: <words> (<error>)".
std::string inWindowsWords(const std::string& line, const std::string& words) {
  const std::size_t afterPath = line.find(": ", line.find(": ") + 2);
  const std::size_t error = line.rfind(" (");
  if (afterPath == std::string::npos || error == std::string::npos || error < afterPath) {
    return line;
  }
  return line.substr(0, afterPath + 2) + words + line.substr(error);
}

// A path of the Linux side as a Windows program under wine sees it.
std::string windowsPath(const fs::path& path) {
  std::string text = "Z:" + path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

TEST(WineProcess, LoadingFailuresEndAsOnLinux) {
  struct Case {
    const char* what;
    std::function<void(const RunDirectory&)> spoil;
    std::string words;  // Windows' words for the failure ("" for a failure of the program's)
  };
  const Case cases[] = {
      // Each program names its own installed place: kamat\ beside the .exe.
      {"no kamat folder", [](const RunDirectory& d) { fs::remove_all(d / "kamat"); },
       "No word lists in kamat/ or " +
           windowsPath(fs::path(QB_WINDOWS_EXE).parent_path() / "kamat") + "\\"},
      {"a list missing", [](const RunDirectory& d) { fs::remove(d / "kamat/tekee.dat"); },
       "The system cannot find the file specified"},
      {"a list that is a folder",
       [](const RunDirectory& d) {
         fs::remove(d / "kamat/kohde.dat");
         fs::create_directory(d / "kamat/kohde.dat");
       },
       "Access is denied"},
      {"a list of 602 items",
       [](const RunDirectory& d) {
         std::string items;
         for (int i = 0; i < 602; ++i) items += "sana\r\n";
         writeFile(d / "kamat/missa.dat", items);
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunDirectory linux;
    RunDirectory windows;
    c.spoil(linux);
    c.spoil(windows);
    const std::string answers = "x.txt\n1\n\n";
    const auto expected = runProgram(linux.path(), answers);
    const auto got = runWine(windows.path(), answers);
    ASSERT_FALSE(got.timedOut);
    EXPECT_EQ(got.exitCode, 1);
    EXPECT_EQ(got.exitCode, expected.exitCode);
    EXPECT_EQ(got.out, expected.out);
    // The same line on standard error, the host's words aside.
    ASSERT_FALSE(expected.err.empty());
    const std::string line = expected.err.substr(0, expected.err.size() - 1);
    EXPECT_EQ(got.err, (c.words.empty() ? line : inWindowsWords(line, c.words)) + "\n");
    EXPECT_FALSE(fs::exists(windows / "x.txt"));
  }
}

// The unpacked zip: quillborrow.exe with its kamat\ beside it, started from another folder,
// reads the lists beside it, unless the start-up folder has a kamat\ of its own; the file is
// written in the start-up folder.
TEST(WineProcess, FindsTheListsBesideTheExeUnlessTheStartupFolderHasItsOwn) {
  struct Case {
    const char* what;
    bool ownLists;
    std::string sentence;
  };
  const Case cases[] = {
      {"from an empty folder", false, "Nainen kirjoittaa kirjett\x84 illalla talossa\r\n"},
      {"the start-up folder's own kamat\\ wins", true, "Mies lukee kirjaa aamulla kotona\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path root = testing_support::makeTempDirectory();
    fs::create_directories(root / "app");
    fs::copy_file(QB_WINDOWS_EXE, root / "app/quillborrow.exe");
    writeLists(root / "app/kamat", {"Nainen", "kirjoittaa", "kirjett\x84", "illalla", "talossa"});
    fs::create_directories(root / "work");
    if (c.ownLists) {
      writeLists(root / "work/kamat", {"Mies", "lukee", "kirjaa", "aamulla", "kotona"});
    }
    const auto got =
        runWine((root / "work").string(), "lauseet.txt\n2\n\n", std::chrono::seconds(60), {}, {},
                (root / "app/quillborrow.exe").string());
    ASSERT_FALSE(got.timedOut);
    EXPECT_EQ(got.exitCode, 0) << got.err;
    EXPECT_EQ(got.err, "");
    const std::string file = readFile((root / "work/lauseet.txt").string());
    EXPECT_EQ(file.substr(0, 2 * c.sentence.size()), c.sentence + c.sentence);
    EXPECT_FALSE(fs::exists(root / "app/lauseet.txt"));
    fs::remove_all(root);
  }
}

// The zip as a user gets it (scripts/windows.sh makes it): one folder with quillborrow.exe,
// kamat\, the README text and the license. Both as Notepad reads them: CR LF line ends (no LF
// alone), the README the source's UTF-8 text after a byte order mark, in no more than 79
// columns; the program, started from another folder, reads the lists beside it and writes its
// file where it started.
TEST(WineProcess, TheZipUnpackedRunsFromAnotherFolder) {
  const fs::path root = testing_support::makeTempDirectory();
  const std::string unpack =
      "cd '" + root.string() + "' && '" QB_CMAKE "' -E tar xf '" + QB_WINDOWS_ZIP + "'";
  ASSERT_EQ(std::system(unpack.c_str()), 0) << QB_WINDOWS_ZIP;
  const fs::path folder = root / fs::path(QB_WINDOWS_ZIP).stem();
  for (const char* file :
       {"quillborrow.exe", "README.txt", "LICENSE.txt", "kamat/kuka.dat", "kamat/tekee.dat",
        "kamat/kohde.dat", "kamat/milloin.dat", "kamat/missa.dat"}) {
    EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;
  }

  // The text without its CRs, each of which must come before an LF, as every LF must follow one.
  const auto withoutCrs = [](const std::string& bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\r') {
        EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "a CR without LF at " << i;
        continue;
      }
      if (bytes[i] == '\n') {
        EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "an LF alone at " << i;
      }
      text += bytes[i];
    }
    return text;
  };
  const std::string readme = readFile((folder / "README.txt").string());
  ASSERT_TRUE(readme.starts_with("\xEF\xBB\xBF")) << "no byte order mark";
  const std::string text = withoutCrs(readme.substr(3));
  EXPECT_EQ(text, readFile(QB_WINDOWS_README_SOURCE));
  std::size_t column = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      column = 0;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      EXPECT_LE(++column, 79u) << "a line too long at " << i;
    }
  }
  EXPECT_EQ(withoutCrs(readFile((folder / "LICENSE.txt").string())),
            readFile(QB_SOURCE_DIR "/LICENSE"));

  fs::create_directory(root / "work");
  writeFile((folder / "kamat/kuka.dat").string(), "Purkaja\r\n");
  const auto got = runWine((root / "work").string(), "lauseet.txt\n2\n\n", std::chrono::seconds(60),
                           {}, {}, (folder / "quillborrow.exe").string());
  ASSERT_FALSE(got.timedOut);
  EXPECT_EQ(got.exitCode, 0) << got.err;
  bool whole = false;
  const std::vector<std::string> lines =
      splitLines(readFile((root / "work/lauseet.txt").string()), whole);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind("Purkaja ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("Purkaja ", 0), 0u) << lines[1];
  EXPECT_FALSE(fs::exists(folder / "lauseet.txt"));
  fs::remove_all(root);
}

TEST(WineProcess, NamesAreCodePage437InsideAndUnicodeOnTheDisk) {
  RunDirectory windows;
  RunDirectory linux;
  // "pää.txt" typed in code page 437, as redirected answers are.
  const std::string answers = "p\x84\x84.txt\n3\n\n";
  const auto got = runWine(windows.path(), answers);
  const auto expected = runProgram(linux.path(), answers);
  EXPECT_EQ(got.exitCode, 0);
  EXPECT_EQ(splitScreen(got.out).before, splitScreen(expected.out).before);
  EXPECT_NE(got.out.find("P\x84\x84.TXT"), std::string::npos);
  const std::string file = readFile(windows / "p\xc3\xa4\xc3\xa4.txt");
  expectSentenceFile(file, 3, splitScreen(got.out).sentences);
  EXPECT_TRUE(fs::exists(linux / "p\xc3\xa4\xc3\xa4.txt"));  // the Linux program's name too
}

// Screen text that cannot be written is a failure, not a success: the file is written whole
// all the same, and the run ends with 1 and a line naming standard output.
TEST(WineProcess, AFullStandardOutputIsAFailure) {
  RunDirectory windows;
  const auto got =
      runWine(windows.path(), "o.txt\n1000\n\n", std::chrono::seconds(60), {}, "/dev/full");
  ASSERT_FALSE(got.timedOut);
  EXPECT_EQ(got.exitCode, 1);
  EXPECT_EQ(got.err, "quillborrow: standard output: There is not enough space on the disk\n");
  bool whole = false;
  EXPECT_EQ(splitLines(readFile(windows / "o.txt"), whole).size(), 1002u);
  EXPECT_TRUE(whole);
}

// A run whose answer names a file the program must refuse, set up beside a decoy in a directory
// of its own outside the run directory: the run fails with its one line on standard error, the
// decoy is as it was, and nothing of the run's reaches outside or changes inside.
struct Refusal {
  const char* what;
  const char* answer;
  // Sets the run directory up; the decoy outside is made before.
  std::function<void(const RunDirectory&, const std::string& outside)> arrange;
  std::string diagnostic;    // the line on standard error, after "quillborrow: "
  const char* escapee = "";  // a file that must not appear outside ("" for none)
  const char* kept = "";     // a file of the run directory that must stay as it was ("" for none)
};

void expectRefused(const Refusal& c) {
  SCOPED_TRACE(c.what);
  RunDirectory outside;
  RunDirectory windows;
  const std::string decoy = "decoy: not to be touched\r\n";
  writeFile(outside / "target.txt", decoy);
  c.arrange(windows, outside.path());
  const std::string kept = *c.kept == '\0' ? std::string() : readFile(windows / c.kept);
  const auto got = runWine(windows.path(), std::string(c.answer) + "\n3\n\n");
  ASSERT_FALSE(got.timedOut);
  EXPECT_EQ(got.exitCode, 1);
  EXPECT_EQ(got.err, "quillborrow: " + c.diagnostic + "\n");
  EXPECT_EQ(readFile(outside / "target.txt"), decoy);
  if (*c.escapee != '\0') {
    EXPECT_FALSE(fs::exists(outside / c.escapee));
  }
  if (!kept.empty()) {
    EXPECT_EQ(readFile(windows / c.kept), kept);
  }
}

const std::string kAccessError = " (Path/File access error, error 75)";

TEST(WineProcess, WritesNeverLeaveTheStartUpDirectory) {
  const Refusal cases[] = {
      {"a link to a file outside", "out.txt",
       [](const RunDirectory& d, const std::string& o) {
         fs::create_symlink(o + "/target.txt", d / "out.txt");
       },
       "out.txt: Leads outside the start-up directory" + kAccessError},
      {"a link to a folder outside", "sub\\x.txt",
       [](const RunDirectory& d, const std::string& o) {
         fs::create_directory_symlink(o, d / "sub");
       },
       "sub/x.txt: Leads outside the start-up directory" + kAccessError, "x.txt"},
      {"the lists' folder a link to a folder outside", "kamat\\x.txt",
       [](const RunDirectory& d, const std::string& o) {
         fs::rename(d / "kamat", o + "/lists");
         fs::create_directory_symlink(o + "/lists", d / "kamat");
       },
       "kamat/x.txt: Leads outside the start-up directory" + kAccessError, "lists/x.txt"},
      {"a link named in other letters", "out.txt",
       [](const RunDirectory& d, const std::string& o) {
         fs::create_symlink(o + "/target.txt", d / "Out.txt");
       },
       "Out.txt: Leads outside the start-up directory" + kAccessError},
      {"a link to nothing", "out.txt",
       [](const RunDirectory& d, const std::string& o) {
         fs::create_symlink(o + "/missing.txt", d / "out.txt");
       },
       "out.txt: Symbolic link to a missing file" + kAccessError, "missing.txt"},
  };
  for (const Refusal& c : cases) expectRefused(c);
}

// The holes Windows shares with Linux, refused as there before anything is cut: a hard link
// from outside, a word list the run has read. (The files of the standard streams are in
// wine_boundary_test.cpp.)
TEST(WineProcess, OtherNamesAndWordListsAreNotWritten) {
  const Refusal cases[] = {
      {"a hard link to a file outside", "hl.txt",
       [](const RunDirectory& d, const std::string& o) {
         fs::create_hard_link(o + "/target.txt", d / "hl.txt");
       },
       "hl.txt: Has other names (hard links)" + kAccessError},
      {"a word list the run has read", "kamat\\kuka.dat",
       [](const RunDirectory&, const std::string&) {},
       "kamat/kuka.dat: Read as input by this run (Permission denied, error 70)", "",
       "kamat/kuka.dat"},
  };
  for (const Refusal& c : cases) expectRefused(c);
}

TEST(WineProcess, LinksThatStayInsideAreFollowed) {
  RunDirectory windows;
  fs::create_directory(windows / "real");
  fs::create_directory_symlink("real", windows / "alias");
  fs::create_symlink("real/in.txt", windows / "in.txt");
  writeFile(windows / "real/in.txt", "old\r\n");
  const auto got = runWine(windows.path(), "alias\\x.txt\n2\n\n");
  EXPECT_EQ(got.exitCode, 0) << got.err;
  expectSentenceFile(readFile(windows / "real/x.txt"), 2, splitScreen(got.out).sentences);
  const auto again = runWine(windows.path(), "in.txt\n1\n\n");
  EXPECT_EQ(again.exitCode, 0) << again.err;
  expectSentenceFile(readFile(windows / "real/in.txt"), 1, splitScreen(again.out).sentences);
}

TEST(WineProcess, ASecondWriterOfTheSameFileIsRefused) {
  RunDirectory windows;
  // The first run writes SAME.TXT and is held in a write of its screen text, which nobody
  // reads, while it has the file open.
  testing_support::WineChild first(windows.path(), "same.txt\n100000\n\n");
  const std::string same = windows / "same.txt";
  ASSERT_TRUE(testing_support::waitUntil(
      [&] {
        std::error_code ignored;
        return fs::file_size(same, ignored) >= 64 * 1024 && !ignored;
      },
      std::chrono::seconds(30)));
  const std::string held = readFile(same);
  const auto second = runWine(windows.path(), "same.txt\n5\n\n");
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_EQ(second.err,
            "quillborrow: same.txt: The process cannot access the file because it is being used "
            "by another process (Permission denied, error 70)\n");
  // The first run's file was not cut or written by the second.
  const std::string after = readFile(same);
  EXPECT_EQ(after.substr(0, held.size()), held);
  EXPECT_EQ(after.find("This file is generated"), std::string::npos);
  // Its reader gone, the first run stops at its next safe point, as on Linux (SIGPIPE).
  first.closeOutput();
  const auto ended = first.wait(std::chrono::seconds(60));
  EXPECT_EQ(ended.exitCode, 128 + 13);
  EXPECT_FALSE(ended.timedOut);
}

}  // namespace
