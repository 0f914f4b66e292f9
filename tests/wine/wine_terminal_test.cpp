// The Windows program under wine at a real terminal (tmux, 80 x 50): the keyboard dialogue as
// the console host delivers the terminal's keys, with the screen's text read from the pane
// and its colours and cursor from the console itself (the pane's colours are the console
// host's rendering, which is known to drop some backgrounds).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process/child_process.h"
#include "process/tmux_session.h"
#include "wine/wine_run.h"

namespace {

using testing_support::rowWith;
using testing_support::TmuxSession;
using Rows = std::vector<std::string>;

const std::string kNamePrompt = "Tiedosto, johon lauseet tallennetaan: ";

// The program's console as its cell buffer holds it.
struct ConsoleCells {
  bool read = false;
  int cursorColumn = 0;
  int cursorRow = 0;
  bool cursorVisible = false;
  int cursorSize = 0;
  std::vector<std::string> attributes;  // per row: two hex digits per cell
  std::vector<std::string> text;

  // The attribute of row r, column c (both from 1).
  int attribute(int r, int c) const {
    return std::stoi(attributes[static_cast<std::size_t>(r - 1)].substr(
                         static_cast<std::size_t>(2 * (c - 1)), 2),
                     nullptr, 16);
  }
};

ConsoleCells consoleCells(const std::string& program) {
  ConsoleCells cells;
  std::istringstream in(testing_support::runWineTool(QB_CONSOLE_CELLS, program));
  std::string word;
  if (!(in >> word) || word != "cursor") return cells;
  int visible = 0;
  in >> cells.cursorColumn >> cells.cursorRow >> visible >> cells.cursorSize;
  cells.cursorVisible = visible != 0;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    const std::size_t first = line.find(' ');
    const std::size_t second = line.find(' ', first + 1);
    if (first == std::string::npos || second == std::string::npos) break;
    cells.attributes.push_back(line.substr(first + 1, second - first - 1));
    cells.text.push_back(line.substr(second + 1));
  }
  cells.read = cells.attributes.size() == 50;
  return cells;
}

std::string shown(TmuxSession& term) {
  std::string text;
  for (const std::string& row : term.screen()) text += row + "\n";
  return text;
}

// The program copied into the terminal's directory under a name of its own, so that the
// console of this very run is the one read (tests run side by side under one wineserver).
std::string placeProgram(const TmuxSession& term) {
  const std::string name = "qb-" + std::to_string(::getpid()) + ".exe";
  std::filesystem::copy_file(QB_WINDOWS_EXE, term.directory() + "/" + name);
  std::filesystem::copy(QB_SOURCE_DIR "/kamat", term.directory() + "/kamat");
  return name;
}

TEST(WineTerminal, TheDialogueAtATerminal) {
  REQUIRE_TMUX();
  TmuxSession term(80, 50);
  const std::string program = placeProgram(term);
  // timeout --foreground: in a background process group the console host would never get
  // a key.
  term.run("timeout --foreground 120 wine " + program);
  ASSERT_TRUE(
      term.waitFor([](const Rows& rows) { return rowWith(rows, "tallennetaan:") >= 0; }, 30000))
      << shown(term);
  Rows rows = term.screen();
  EXPECT_EQ(rows[0], " Quillborrow 2000 - satunnaisten lauseiden generaattori");
  EXPECT_EQ(rows[static_cast<std::size_t>(rowWith(rows, "KUKA.DAT"))],
            "   KUKA.DAT... OK.     (found 302 words)");

  ConsoleCells cells = consoleCells(program);
  ASSERT_TRUE(cells.read);
  const int prompt = rowWith(rows, "tallennetaan:") + 1;
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(cells.attribute(1, c), 0x4F) << "title column " << c;
  EXPECT_EQ(cells.attribute(3, 2), 0x07);
  EXPECT_EQ(cells.attribute(prompt, 1), 0x0A);
  // The editor's cursor: an underline right after the prompt.
  EXPECT_TRUE(cells.cursorVisible);
  EXPECT_EQ(cells.cursorSize, 13);
  EXPECT_EQ(cells.cursorRow, prompt);
  EXPECT_EQ(cells.cursorColumn, static_cast<int>(kNamePrompt.size()) + 1);

  term.type("abcd");
  term.keys({"Left", "Left"});
  term.type("X");  // overwrite
  // Home and End as CSI H and CSI F: the console host under Wine does not decode tmux's own.
  term.keys({"-H", "1b", "5b", "48"});
  term.keys({"IC"});
  term.type("Z");  // insert
  ASSERT_TRUE(term.waitForText(kNamePrompt + "ZabXd", 10000));
  cells = consoleCells(program);
  EXPECT_EQ(cells.cursorSize, 50);  // the half block of insert mode
  EXPECT_EQ(cells.cursorColumn, static_cast<int>(kNamePrompt.size()) + 2);
  term.keys({"-H", "1b", "5b", "46"});
  term.keys({"BSpace", "C-Left", "DC"});
  ASSERT_TRUE(term.waitForText(kNamePrompt + "abX", 10000));
  term.keys({"Escape"});
  ASSERT_TRUE(term.waitFor(
      [](const Rows& r) {
        const int row = rowWith(r, "tallennetaan:");
        return row >= 0 &&
               r[static_cast<std::size_t>(row)] == "Tiedosto, johon lauseet tallennetaan:";
      },
      10000));
  term.type("nimi.txt");
  term.keys({"Enter"});
  ASSERT_TRUE(term.waitForText("(kpl):", 10000));
  term.type("3");
  term.keys({"Tab"});
  term.keys({"Enter"});
  ASSERT_TRUE(term.waitForText("Paina nappia", 10000));
  rows = term.screen();
  EXPECT_GE(rowWith(rows, "NIMI.TXT"), 0);
  EXPECT_GE(rowWith(rows, " 3 kappaletta lauseita"), 0);
  cells = consoleCells(program);
  ASSERT_TRUE(cells.read);
  const int firstSentence = rowWith(rows, " Now generating....") + 2;
  EXPECT_EQ(cells.attribute(firstSentence, 1), 0x0B);
  EXPECT_EQ(cells.attribute(rowWith(rows, "Paina nappia") + 1, 2), 0x07);
  EXPECT_FALSE(cells.cursorVisible);

  term.keys({"F1"});  // a key without a character ends the wait
  EXPECT_EQ(term.waitForExit(30000), 0);
  rows = term.screen();
  EXPECT_EQ(rows[2], " Viimeksi generoitu tiedosto: NIMI.TXT");
  EXPECT_EQ(rows[3], " Lauseita tiedostossa: 3");
  EXPECT_EQ(term.sttyAfter(), term.sttyBefore());
  EXPECT_TRUE(std::filesystem::exists(term.directory() + "/nimi.txt"));
}

// The batch mode at the console: the sentences as lines of text, shown as the Linux program
// writes them in a UTF-8 locale, and no screen of the program's own.
TEST(WineTerminal, TheBatchModeWritesLinesAtTheConsole) {
  REQUIRE_TMUX();
  TmuxSession term(160, 25);  // wide enough that no sentence wraps
  const std::string program = placeProgram(term);
  term.run("timeout --foreground 120 wine " + program + " -n 5 --seed 12345");
  EXPECT_EQ(term.waitForExit(30000), 0);
  testing_support::ChildOptions options;
  options.arguments = {"-n", "5", "--seed", "12345"};
  const std::string expected = testing_support::runChild(term.directory(), options).out;
  ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 5);
  const std::string screen = "\n" + shown(term);  // each row begins after a line end
  std::size_t at = 0;
  for (std::size_t start = 0, end; (end = expected.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string line = expected.substr(start, end - start);
    at = screen.find("\n" + line + "\n", at);
    EXPECT_NE(at, std::string::npos) << line << "\n" << screen;
  }
  EXPECT_EQ(screen.find("Quillborrow 2000"), std::string::npos) << screen;
  EXPECT_EQ(term.sttyAfter(), term.sttyBefore());
}

// Lists whose entries hold control bytes (escapes that would hide the cursor and set the
// window's title, a bell, DEL, a quoted entry with line ends in it) are written at the console
// one line a sentence, each control byte as its glyph where the console's code page has it
// and its ASCII stand-in where not, as the Linux program writes them in a locale of ASCII only;
// no byte reaches the terminal as a control character.
TEST(WineTerminal, TheBatchModesControlBytesReachTheConsoleAsGlyphs) {
  REQUIRE_TMUX();
  TmuxSession term(160, 25);
  const std::string program = placeProgram(term);
  const std::string entries[5] = {"Evil\x1b[?25l\x1b]2;pwned\x07\x7f", "tekee", "\"\r\nA\r\nB\"",
                                  "milloin\x1e", "missa\t"};
  testing_support::writeLists(term.directory() + "/kamat", entries);
  term.run("timeout --foreground 120 wine " + program + " -n 3; printf 'after\\n'");
  EXPECT_EQ(term.waitForExit(30000), 0);
  testing_support::ChildOptions options;
  options.arguments = {"-n", "3"};
  options.setup = [] { ::setenv("LC_ALL", "C", 1); };
  const std::string expected = testing_support::runChild(term.directory(), options).out;
  const std::string line = expected.substr(0, expected.find('\n'));
  ASSERT_EQ(expected, line + "\n" + line + "\n" + line + "\n");
  const Rows rows = term.screen();
  const int first = rowWith(rows, line);
  ASSERT_GE(first, 0) << shown(term);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[static_cast<std::size_t>(first + i)], line) << i;
  // The text went on on the next line with the cursor where it belongs: no escape was acted on.
  EXPECT_EQ(rows[static_cast<std::size_t>(first + 3)], "after");
  EXPECT_EQ(term.sttyAfter(), term.sttyBefore());
}

TEST(WineTerminal, CtrlCWhileTypingStopsWithBreak) {
  REQUIRE_TMUX();
  TmuxSession term(80, 25);
  term.run("timeout --foreground 120 wine " + placeProgram(term));
  ASSERT_TRUE(
      term.waitFor([](const Rows& rows) { return rowWith(rows, "tallennetaan:") >= 0; }, 30000))
      << shown(term);
  term.type("abc");
  ASSERT_TRUE(term.waitForText(kNamePrompt + "abc", 10000));
  // Wine delivers Ctrl-C as a control event, twice (timeout passes it on): one break.
  term.keys({"C-c"});
  ASSERT_TRUE(term.waitForText("Hit any key to return to system", 10000));
  const Rows rows = term.screen();
  const int row = rowWith(rows, kNamePrompt + "abc*Break*");
  ASSERT_GE(row, 0);
  EXPECT_EQ(rows[static_cast<std::size_t>(row + 1)], "Hit any key to return to system");
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  term.keys({"x"});
  EXPECT_EQ(term.waitForExit(30000), 130);
  EXPECT_EQ(term.sttyAfter(), term.sttyBefore());
}

// With standard input a pipe the console is no keyboard of the program: Ctrl-C there is a stop
// request, and it ends the wait for the piped answer at once.
TEST(WineTerminal, CtrlCStopsAProgramWaitingForPipedInput) {
  REQUIRE_TMUX();
  TmuxSession term(80, 50);
  const std::string program = placeProgram(term);
  // The writer of the pipe ignores Ctrl-C, so the pipe stays open; it sends only NUL bytes,
  // which are no keys, and ends when the program has gone.
  term.run(
      "(trap '' INT; while printf '\\0'; do sleep 0.2; done) | timeout --foreground 120 wine " +
      program);
  ASSERT_TRUE(
      term.waitFor([](const Rows& rows) { return rowWith(rows, "tallennetaan:") >= 0; }, 30000))
      << shown(term);
  const auto start = std::chrono::steady_clock::now();
  term.keys({"C-c"});
  EXPECT_EQ(term.waitForExit(30000), 128 + 2);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(term.sttyAfter(), term.sttyBefore());
}

// Whether a process other than this one holds `path` open (wine's server opens the files of
// the programs it serves).
bool openedByAnother(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path target = fs::canonical(path, error);
  if (error) return false;
  const std::string self = std::to_string(::getpid());
  for (const auto& process : fs::directory_iterator("/proc", error)) {
    const std::string pid = process.path().filename().string();
    if (pid == self || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code listing;
    for (const auto& fd : fs::directory_iterator(process.path() / "fd", listing)) {
      std::error_code link;
      if (fs::read_symlink(fd.path(), link) == target) return true;
    }
  }
  return false;
}

// A FIFO as a word list keeps the load waiting, for a writer (wine reads a FIFO without one as
// ended: the load looks again until one comes) or for the data of a writer that writes
// nothing. With standard input a pipe, Ctrl-C at the console is a stop request (where the
// console is the program's keyboard it is a key, as at a Linux terminal, which the load does
// not read): it ends the wait at once, with Ctrl-C's exit code, as a signal ends the Linux
// program's.
TEST(WineTerminal, CtrlCEndsTheWaitForAFifoList) {
  REQUIRE_TMUX();
  for (const bool writer : {false, true}) {
    SCOPED_TRACE(writer ? "a writer that writes nothing" : "no writer");
    TmuxSession term(80, 50);
    const std::string program = placeProgram(term);
    const std::string list = term.directory() + "/kamat/kuka.dat";
    std::filesystem::remove(list);
    ASSERT_EQ(::mkfifo(list.c_str(), 0644), 0);
    const int held = writer ? ::open(list.c_str(), O_RDWR | O_CLOEXEC) : -1;
    // The writer of standard input ignores Ctrl-C, so the pipe stays open; it sends only NUL
    // bytes, and ends when the program has gone.
    term.run(
        "(trap '' INT; while printf '\\0'; do sleep 0.2; done) | timeout --foreground 120 wine " +
        program);
    ASSERT_TRUE(
        testing_support::waitUntil([&] { return openedByAnother(list); }, std::chrono::seconds(30)))
        << "the list was never opened\n"
        << shown(term);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well into the wait
    const auto start = std::chrono::steady_clock::now();
    term.keys({"C-c"});
    EXPECT_EQ(term.waitForExit(30000), 128 + 2) << shown(term);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(term.sttyAfter(), term.sttyBefore());
    EXPECT_FALSE(std::filesystem::exists(term.directory() + "/lauseet.txt"));
    if (held >= 0) ::close(held);
  }
}

// A FIFO as the output whose reader stops reading: Ctrl-C ends the run all the same, the write
// that waits for the reader given up after a short grace.
TEST(WineTerminal, CtrlCEndsAWriteToAFifoNobodyReads) {
  REQUIRE_TMUX();
  TmuxSession term(80, 25);
  const std::string program = placeProgram(term);
  const std::string fifo = term.directory() + "/putki.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // never read from
  ASSERT_GE(reader, 0);
  term.run("timeout --foreground 120 wine " + program + " -n 10000000 -o putki.txt");
  ASSERT_TRUE(testing_support::waitUntil(
      [&] {
        int waiting = 0;
        return ::ioctl(reader, FIONREAD, &waiting) == 0 && waiting >= 32768;
      },
      std::chrono::seconds(30)))
      << shown(term);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the FIFO is full: it waits
  const auto start = std::chrono::steady_clock::now();
  term.keys({"C-c"});
  EXPECT_EQ(term.waitForExit(30000), 128 + 2) << shown(term);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(term.sttyAfter(), term.sttyBefore());
  ::close(reader);
}

}  // namespace
