// The built program's command line and its refusal of a terminal that cannot place the
// cursor, at a pseudo-terminal: what is printed where, the exit code, and that the terminal is
// neither drawn on nor switched into another mode.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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
using testing_support::PtyChild;
using testing_support::PtyOptions;
using testing_support::RunDirectory;
using testing_support::TerminalRun;

// The program on an 80 x 24 pseudo-terminal, run to its end.
TerminalRun runAtTerminal(const std::string& directory, const PtyOptions& options) {
  return testing_support::runAtTerminal(directory, 24, 80, options, {}, 20s);
}

TEST(CommandLineProcess, ArgumentsAreAnsweredWithoutTouchingTheTerminal) {
  const std::string version = std::string("Quillborrow 2000 ") + QB_VERSION + "\r\n";
  const std::string refusedTail = "'\nTry 'quillborrow --help' for more information.\n";
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    std::string terminalStart;  // the terminal's output processing makes line ends CR LF
    std::string err;
  } cases[] = {
      {{"--help"}, 0, "Usage: quillborrow [--seed SECONDS] [--lists DIR]\r\n", ""},
      {{"-h"}, 0, "Usage: quillborrow [--seed SECONDS] [--lists DIR]\r\n", ""},
      {{"--version"}, 0, version, ""},
      {{"--bogus"}, 2, "", "quillborrow: unknown argument '--bogus" + refusedTail},
      {{"--help", "--bogus"}, 2, "", "quillborrow: unknown argument '--bogus" + refusedTail},
      {{"lauseet.txt", "10"}, 2, "", "quillborrow: unknown argument 'lauseet.txt" + refusedTail},
  };
  // In a directory without kamat/: nothing about the run is ever looked at.
  const std::string empty = testing_support::makeTempDirectory();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const TerminalRun run = runAtTerminal(empty, {c.arguments, {}});
    ASSERT_FALSE(run.result.timedOut);
    EXPECT_EQ(run.result.exitCode, c.exitCode);
    EXPECT_EQ(run.result.err, c.err);
    EXPECT_EQ(run.terminal.substr(0, c.terminalStart.size()), c.terminalStart);
    if (c.terminalStart.empty()) {
      EXPECT_EQ(run.terminal, "");
    }
    EXPECT_EQ(run.terminal.find('\x1b'), std::string::npos) << "nothing drawn, no mode set";
    EXPECT_TRUE(run.modesKept());
  }
  std::filesystem::remove_all(empty);
}

// A dumb terminal cannot show the screen: one line says so, and nothing else happens. With
// standard input and output both redirected the program has no terminal to need and runs.
TEST(CommandLineProcess, DumbTerminalIsRefusedUnlessBothStreamsAreRedirected) {
  RunDirectory dir;
  const TerminalRun run = runAtTerminal(dir.path(), {{}, {"TERM=dumb"}});
  ASSERT_FALSE(run.result.timedOut);
  EXPECT_EQ(run.result.exitCode, 1);
  EXPECT_EQ(run.terminal, "");
  EXPECT_TRUE(run.modesKept());
  EXPECT_EQ(run.result.err,
            "quillborrow: the terminal (TERM=dumb) cannot place the cursor: run the program at "
            "a terminal that can, or with standard input and output both redirected\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "lauseet.txt"));

  ChildOptions options;
  options.input = "lauseet.txt\n3\n\n";
  options.setup = [] { ::setenv("TERM", "dumb", 1); };
  const ChildResult redirected = testing_support::runChild(dir.path(), options, 30s);
  EXPECT_EQ(redirected.exitCode, 0) << redirected.err;
  EXPECT_NE(redirected.out.find(testing_support::kStartupScreen), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir / "lauseet.txt"));
}

// Any other TERM, an empty one or none at all, gets the screen drawn as ever.
TEST(CommandLineProcess, OtherTerminalsKeepTheirScreen) {
  for (const char* term : {"TERM=vt100", "TERM=", "TERM"}) {
    SCOPED_TRACE(term);
    RunDirectory dir;
    PtyChild child(dir.path(), 50, 80, {{}, {term}});
    ASSERT_TRUE(child.waitForScreen("tallennetaan:", 20s)) << child.screenBytes();
    EXPECT_NE(child.screenBytes().find("\x1b[?7l"), std::string::npos);  // taken over
    child.type("\x03");                                                  // Ctrl-C: break
    ASSERT_TRUE(child.waitForScreen("Hit any key", 20s));
    std::this_thread::sleep_for(400ms);  // the pause takes keys after its first moments
    child.type("x");
    const ChildResult result = child.wait(20s);
    EXPECT_EQ(result.exitCode, 130);
    EXPECT_EQ(child.stty(), child.sttyBefore());
  }
}

}  // namespace
