// The keyboard dialogue in a real terminal (tmux): editing keys as the terminal sends them,
// and Ctrl-C while a line is typed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "process/process_runner.h"
#include "process/tmux_session.h"

namespace {

using testing_support::rowWith;
using testing_support::TmuxSession;
using Rows = std::vector<std::string>;

// The program as the shell in tmux starts it (a cross build's under its emulator).
const std::string kProgram = testing_support::programCommand(QB_BINARY);
const std::string kNamePrompt = "Tiedosto, johon lauseet tallennetaan: ";

bool rowIs(TmuxSession& term, const std::string& text) {
  return term.waitFor([&](const Rows& rows) { return rowWith(rows, text) >= 0; });
}

TEST(DialogueInTerminal, EditingKeysFromTheTerminal) {
  REQUIRE_TMUX();
  TmuxSession term(80, 50);
  std::filesystem::copy(QB_SOURCE_DIR "/kamat", term.directory() + "/kamat");
  term.run(kProgram);
  ASSERT_TRUE(term.waitForText("tallennetaan:"));
  term.type("abcd");
  term.keys({"Left", "Left"});
  term.type("X");  // overwrite
  term.keys({"Home", "IC"});
  term.type("Z");  // insert
  term.keys({"End", "BSpace", "C-Left", "DC"});
  ASSERT_TRUE(rowIs(term, kNamePrompt + "abX"));
  term.keys({"Escape"});
  ASSERT_TRUE(term.waitFor([](const Rows& rows) {
    const int row = rowWith(rows, "tallennetaan:");
    return row >= 0 &&
           rows[static_cast<std::size_t>(row)] == "Tiedosto, johon lauseet tallennetaan:";
  }));
  term.type("nimi.txt");
  term.keys({"Enter"});
  ASSERT_TRUE(term.waitForText("(kpl):"));
  term.type("3");
  term.keys({"Tab"});  // blanks after the number are dropped by the item rules
  term.keys({"Enter"});
  ASSERT_TRUE(term.waitForText("Paina nappia"));
  const Rows rows = term.screen();
  EXPECT_GE(rowWith(rows, "NIMI.TXT"), 0);
  EXPECT_GE(rowWith(rows, " 3 kappaletta lauseita"), 0);
  term.keys({"F1"});  // a key without a character ends the wait
  EXPECT_EQ(term.waitForExit(), 0);
  EXPECT_EQ(term.screen()[2], " Viimeksi generoitu tiedosto: NIMI.TXT");
}

TEST(DialogueInTerminal, CtrlCWhileTypingStopsWithBreak) {
  REQUIRE_TMUX();
  TmuxSession term(80, 25);
  std::filesystem::copy(QB_SOURCE_DIR "/kamat", term.directory() + "/kamat");
  // A 25-row window: the start-up size is the screen's, so the last screen stays.
  term.run(kProgram);
  ASSERT_TRUE(term.waitForText("tallennetaan:"));
  term.type("abc");
  term.keys({"C-c"});
  ASSERT_TRUE(term.waitForText("Hit any key to return to system"));
  Rows rows = term.screen();
  const int row = rowWith(rows, kNamePrompt + "abc*Break*");
  ASSERT_GE(row, 0);
  EXPECT_EQ(rows[static_cast<std::size_t>(row + 1)], "Hit any key to return to system");
  // Keys typed during the pause's short wait are discarded: the key comes after it.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  term.keys({"x"});
  EXPECT_EQ(term.waitForExit(), 130);
  EXPECT_EQ(term.sttyAfter(), term.sttyBefore());
}

}  // namespace
