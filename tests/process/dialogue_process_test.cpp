/*
 * Feeds the program its answers through standard input and checks the dialogue text, the exit code
 * and standard error. Each run starts in its own temporary directory holding tiny word lists. The
 * expected screen texts are shared constants that fit only the answers out.txt and 10, so a test
 * giving other answers cannot use them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "process/process_runner.h"

namespace {

using testing_support::runProgram;

// A working directory with small word lists in kamat/.
struct WorkDirectory {
  WorkDirectory() : path(testing_support::makeTempDirectory()) {
    std::filesystem::create_directory(path + "/kamat");
    for (const char* list : {"kuka", "tekee", "kohde", "milloin", "missa"}) {
      testing_support::writeFile(path + "/kamat/" + list + ".dat",
                                 std::string(list) + " 1\r\n" + list + " 2\r\n");
    }
  }
  // Runs on a failed ASSERT too, since that returns from the test body and unwinds the object.
  ~WorkDirectory() { std::filesystem::remove_all(path); }
  std::string path;
};

// The count 12 is the 10 sentences plus an empty line and the notice line.
const std::string kDialogue =
    "\r\n"
    "Tiedosto, johon lauseet tallennetaan: out.txt\r\n"
    "OUT.TXT\r\n"
    "Lauseita generoidaan (kpl): 10\r\n"
    " 10 kappaletta lauseita\r\n"
    "\r\n"
    "\r\n"
    " Creating OUT.TXT ....    ( 10 lines + notice:  12 )\r\n";

// \x84 is ä in code page 437, a single byte. A hex escape swallows every hex digit after it, so
// the literal must be split if a letter from a to f ever follows.
const std::string kFarewell =
    " Kiitos kun k\x84ytit Quillborrow 2000 - ohjelmaa !!!\r\n"
    "\r\n"
    " Viimeksi generoitu tiedosto: OUT.TXT\r\n"
    " Lauseita tiedostossa: 10 \r\n"
    " Rivej\x84: 10 ja huomautus 12 .\r\n";

const std::string kKeyWait = "\r\n Kaikki lauseet generoitu valmiiksi ! Paina nappia\r\n";

TEST(DialogueProcess, PipedAnswersInLfAndCrLfForm) {
  // The CR LF form has no extra line for the key wait, yet must reach the farewell; the same
  // answers with bare LF stop at that wait.
  for (const char* input : {"out.txt\n10\n\n", "out.txt\r\n10\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(input)));
    WorkDirectory dir;
    const auto result = runProgram(dir.path, input);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::size_t dialogue = result.out.find(kDialogue);
    ASSERT_NE(dialogue, std::string::npos) << result.out;
    const std::size_t wait = result.out.find(kKeyWait, dialogue);
    ASSERT_NE(wait, std::string::npos) << result.out;
    const std::size_t farewell = result.out.find(kFarewell, wait);
    // Equality, not mere presence: nothing may be printed between the key wait and the farewell.
    EXPECT_EQ(farewell, wait + kKeyWait.size()) << result.out;
  }
}

TEST(DialogueProcess, ARefusedAnswerIsAskedAgain) {
  WorkDirectory dir;
  const auto result = runProgram(dir.path, "out.txt\n12x\n10\nk");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::string refused =
      "Lauseita generoidaan (kpl): 12x\r\n"
      "\r\n"
      "Redo from start\r\n"
      "Lauseita generoidaan (kpl): 10\r\n";
  EXPECT_NE(result.out.find(refused), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(kFarewell), std::string::npos) << result.out;
}

TEST(DialogueProcess, InputEndingBeforeTheAnswersReachesTheFailureHandler) {
  WorkDirectory dir;
  const auto result = runProgram(dir.path, "out.txt");
  // The failure text must directly follow the echoed name, so no count prompt may come between.
  EXPECT_NE(result.out.find("Tiedosto, johon lauseet tallennetaan: out.txt\r\n"
                            " Jokin tiedosto puuttuu/on lukukelvoton/vaurioitunut tai\r\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.err.find("Input past end of file (error 62)"), std::string::npos) << result.err;
  EXPECT_EQ(result.out.find(kFarewell), std::string::npos);
}

TEST(DialogueProcess, InputEndingAtTheKeyWaitEndsTheProgramQuietly) {
  WorkDirectory dir;
  const auto result = runProgram(dir.path, "out.txt\n10\n");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find(kKeyWait), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find(kFarewell), std::string::npos) << result.out;
  EXPECT_EQ(result.err, "");
}

}  // namespace
