// The program and the terminal probe in a real terminal (tmux): what the screen shows, the
// keys as the program receives them, and the terminal as it is left on every way out.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "process/process_runner.h"
#include "process/tmux_session.h"

namespace {

using testing_support::rowWith;
using testing_support::TmuxSession;
using Rows = std::vector<std::string>;

#define SKIP_WITHOUT_TMUX()                                                             \
  do {                                                                                  \
    if (const std::string reason = TmuxSession::unavailableReason(); !reason.empty()) { \
      GTEST_SKIP() << "no terminal test: " << reason;                                   \
    }                                                                                   \
  } while (false)

const std::string kProbe = QB_PROBE;

// After the end: the last screen stays, the status line comes on the row after its last used
// row, the shell's prompt below that, and the terminal modes are as they were.
void expectLeftForTheShell(TmuxSession& term, int lastUsedRow) {
  const Rows rows = term.screen();
  ASSERT_GT(rows.size(), static_cast<std::size_t>(lastUsedRow + 1));
  EXPECT_EQ(rows[static_cast<std::size_t>(lastUsedRow + 1)].rfind("[exit ", 0), 0u)
      << "status line on row " << rowWith(rows, "[exit ") + 1;
  EXPECT_EQ(rows[static_cast<std::size_t>(lastUsedRow + 2)], "qb$");
  EXPECT_FALSE(term.sttyBefore().empty());
  EXPECT_EQ(term.sttyAfter(), term.sttyBefore());
}

class ProgramInTerminal : public ::testing::TestWithParam<int> {};

// The whole program as it stands: the start-up screen goes by, the farewell stays.
TEST_P(ProgramInTerminal, FarewellStaysWithThePromptBelow) {
  SKIP_WITHOUT_TMUX();
  TmuxSession term(80, GetParam());
  std::filesystem::copy(QB_SOURCE_DIR "/kamat", term.directory() + "/kamat");
  term.run("'" QB_BINARY "'");
  ASSERT_EQ(term.waitForExit(), 0);
  const Rows rows = term.screen();
  EXPECT_EQ(rows[0], " Kiitos kun k\xc3\xa4ytit Quillborrow 2000 - ohjelmaa !!!");
  EXPECT_EQ(rows[1], "");
  EXPECT_EQ(rows[2], "");
  EXPECT_EQ(rows[3], " Uusimmat versiot: https://quillborrow.example/");
  expectLeftForTheShell(term, 3);
}

INSTANTIATE_TEST_SUITE_P(WindowRows, ProgramInTerminal, ::testing::Values(50, 24));

// Without the word lists the run fails: the diagnostic goes to standard error, and putting the
// start-up size back clears the screen, so the prompt comes at the top.
TEST(ProgramInTerminal, FailureLeavesTheTerminalAsItWas) {
  SKIP_WITHOUT_TMUX();
  TmuxSession term(80, 50);
  term.run("'" QB_BINARY "' 2> diagnostic.txt");
  EXPECT_EQ(term.waitForExit(), 1);
  EXPECT_EQ(term.sttyAfter(), term.sttyBefore());
  const Rows rows = term.screen();
  EXPECT_EQ(rows[0], "[exit 1]");
  EXPECT_EQ(rows[1], "qb$");
  EXPECT_NE(testing_support::readFile(term.directory() + "/diagnostic.txt").find("quillborrow: "),
            std::string::npos);
}

// Standard output redirected with the keyboard a terminal, and the reverse.
TEST(ProgramInTerminal, OneSideRedirected) {
  SKIP_WITHOUT_TMUX();
  TmuxSession term(80, 24);
  std::filesystem::copy(QB_SOURCE_DIR "/kamat", term.directory() + "/kamat");
  term.run("echo shown before; '" QB_BINARY "' > screen.txt");
  ASSERT_EQ(term.waitForExit(), 0);
  EXPECT_EQ(term.sttyAfter(), term.sttyBefore());
  // The terminal was not drawn on: what it showed before is still there.
  EXPECT_EQ(term.screen()[0], "shown before");
  EXPECT_EQ(term.screen()[1], "[exit 0]");
  EXPECT_NE(testing_support::readFile(term.directory() + "/screen.txt").find(" Initializing:\r\n"),
            std::string::npos);

  term.run("'" QB_BINARY "' < /dev/null");
  ASSERT_EQ(term.waitForExit(), 0);
  EXPECT_EQ(term.screen()[3], " Uusimmat versiot: https://quillborrow.example/");
  expectLeftForTheShell(term, 3);
}

TEST(ProbeInTerminal, RedTitleBarAndKeysAsThePcDeliversThem) {
  SKIP_WITHOUT_TMUX();
  TmuxSession term(80, 50);
  term.run("'" + kProbe + "'");
  ASSERT_TRUE(term.waitForText("keys:"));
  const Rows coloured = term.screen(true);
  // White on red: SGR 97 and 41 (the PC's red is ANSI colour 1).
  EXPECT_NE(coloured[0].find("41m"), std::string::npos) << coloured[0];
  EXPECT_NE(coloured[0].find("97"), std::string::npos) << coloured[0];
  EXPECT_NE(coloured[0].find(" Terminal probe"), std::string::npos);
  EXPECT_NE(coloured[1].find("92"), std::string::npos) << coloured[1];  // light green

  // The keys are shown from row 2 on; an item that does not fit moves to the next row.
  auto keysShown = [&term](const std::string& text) {
    return term.waitFor([&](const Rows& rows) { return rows[1] + rows[2] == text; });
  };
  term.keys({"F1", "C-Left", "M-x", "BTab", "IC", "DC", "Left", "BSpace", "Enter", "C-\\\\"});
  const std::string first = "keys: 0;59 0;115 0;45 0;15 0;82 0;83 0;75 8;14 13;28 28;43";
  EXPECT_TRUE(keysShown(first)) << term.screen()[1];
  // Esc alone (told from a sequence by time), then keys that come after it.
  term.keys({"Escape"});
  EXPECT_TRUE(keysShown(first + " 27;1")) << term.screen()[1];
  term.keys({"F12", "Home", "End", "PPage"});
  term.type("\xc3\xa4");  // typed in UTF-8, received in code page 437
  EXPECT_TRUE(keysShown(first + " 27;1 0;134 0;71 0;79 0;73 132;0")) << term.screen()[1] << "\n"
                                                                     << term.screen()[2];
  int row = 0;
  int column = 0;
  term.cursor(row, column);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(column, static_cast<int>(term.screen()[2].size()) + 1);
  term.keys({"q"});
  ASSERT_EQ(term.waitForExit(), 0);
  const Rows rows = term.screen();
  EXPECT_EQ(rows[0], " Farewell from the probe");
  EXPECT_EQ(rows[2], " last line");
  expectLeftForTheShell(term, 2);
}

// The keyboard is the terminal's while standard output goes to a file.
TEST(ProbeInTerminal, KeysArriveWithStandardOutputRedirected) {
  SKIP_WITHOUT_TMUX();
  TmuxSession term(80, 24);
  term.run("'" + kProbe + "' > probe.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  term.keys({"a", "F1", "q"});
  EXPECT_EQ(term.waitForExit(), 0);
  EXPECT_EQ(term.sttyAfter(), term.sttyBefore());
  EXPECT_NE(
      testing_support::readFile(term.directory() + "/probe.txt").find("keys: 97;30 0;59 113;16"),
      std::string::npos);
}

struct WayOut {
  const char* name;
  std::vector<std::string> keys;
  std::vector<std::string> keysAtPause;  // after "Hit any key to return to system"
  int signal;
  int exitCode;
  int lastUsedRow;  // -1: the status follows wherever the program's own report ended
};

class WaysOut : public ::testing::TestWithParam<WayOut> {};

// Every way the program can end leaves the terminal as it was.
TEST_P(WaysOut, TerminalIsPutBack) {
  SKIP_WITHOUT_TMUX();
  const WayOut& way = GetParam();
  TmuxSession term(80, 50);
  term.run("'" + kProbe + "'");
  ASSERT_TRUE(term.waitForText("keys:"));
  term.keys({"a"});
  ASSERT_TRUE(term.waitForText("97;30"));
  if (!way.keys.empty()) term.keys(way.keys);
  if (way.signal != 0) term.signalProgram(way.signal);
  if (!way.keysAtPause.empty()) {
    EXPECT_TRUE(term.waitForText("Hit any key to return to system"));
    // The pause discards what was typed during its first moments.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    term.keys(way.keysAtPause);
  }
  EXPECT_EQ(term.waitForExit(), way.exitCode);
  if (way.lastUsedRow >= 0) {
    expectLeftForTheShell(term, way.lastUsedRow);
  } else {
    EXPECT_EQ(term.sttyAfter(), term.sttyBefore());
    const Rows rows = term.screen();
    const int status = rowWith(rows, "[exit ");
    ASSERT_GE(status, 0);
    EXPECT_EQ(rows[static_cast<std::size_t>(status) + 1], "qb$");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Probe, WaysOut,
    ::testing::Values(
        // Stops and the break put the start-up size back, which clears: the prompt comes at
        // the top. The key pause of the break takes one more key.
        WayOut{"SIGTERM", {}, {}, SIGTERM, 128 + SIGTERM, -1},
        WayOut{"SIGHUP", {}, {}, SIGHUP, 128 + SIGHUP, -1},
        WayOut{"SIGINT", {}, {}, SIGINT, 128 + SIGINT, -1},
        WayOut{"Break", {"C-c"}, {"z"}, 0, 130, -1},
        WayOut{"UncaughtException", {"x"}, {}, 0, 128 + SIGABRT, -1},
        WayOut{"Crash", {"k"}, {}, 0, 128 + SIGSEGV, -1}),
    [](const ::testing::TestParamInfo<WayOut>& way) { return std::string(way.param.name); });

// SIGTSTP from outside: the terminal is put back while the program is stopped, and taken over
// and redrawn after fg.
TEST(ProbeInTerminal, SuspendPutsTheTerminalBackAndContinueRedraws) {
  SKIP_WITHOUT_TMUX();
  TmuxSession term(80, 50);
  // Without the status line: the stop would print it at once.
  term.type("stty -a > stty.before; '" + kProbe + "'");
  term.keys({"Enter"});
  ASSERT_TRUE(term.waitForText("keys:"));
  term.signalProgram(SIGTSTP);
  ASSERT_TRUE(term.waitForText("Stopped"));
  term.type("stty -a > stty.after; fg");
  term.keys({"Enter"});
  EXPECT_TRUE(term.waitFor([](const Rows& rows) {
    return rows[0].find(" Terminal probe") != std::string::npos && rowWith(rows, "Stopped") < 0;
  }));
  EXPECT_EQ(term.sttyAfter(), term.sttyBefore());
  term.keys({"b"});
  EXPECT_TRUE(term.waitForText("keys: 98;48"));
  term.keys({"q"});
  EXPECT_TRUE(term.waitForText("qb$"));
}

// A window smaller than the screen shows the rows around the cursor; a resize redraws.
TEST(ProbeInTerminal, ResizeRedrawsAndSmallWindowFollowsTheCursor) {
  SKIP_WITHOUT_TMUX();
  TmuxSession term(80, 50);
  term.run("'" + kProbe + "'");
  ASSERT_TRUE(term.waitForText("keys:"));
  term.resize(80, 24);
  term.keys({"n"});
  // 300 lines through a 49-row text area: the last ones, with the cursor row, are in view.
  ASSERT_TRUE(term.waitFor([](const Rows& rows) {
    return rows.size() == 24 && rows[22] == "line 300";
  })) << term.screen()[22];
  EXPECT_EQ(term.screen()[21], "line 299");
  // The bottom row (50) is out of view in 24 rows: only a redraw after the resize shows it.
  term.keys({"t"});
  ASSERT_TRUE(term.waitForText("116;20"));
  term.resize(80, 50);
  // Back to the full screen: rows 1-49 are the text area, line 300 on row 48.
  EXPECT_TRUE(term.waitFor([](const Rows& rows) {
    return rows.size() == 50 && rows[47] == "line 300" && rows[0] == "line 253" &&
           rows[49] == "bottom row";
  })) << term.screen()[0]
      << "|" << term.screen()[49];
  term.keys({"q"});
  EXPECT_EQ(term.waitForExit(), 0);
  EXPECT_EQ(term.sttyAfter(), term.sttyBefore());
}

}  // namespace
