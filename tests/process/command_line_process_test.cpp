// The built program's command line and its refusal of a terminal that cannot place the
// cursor, at a pseudo-terminal: what is printed where, the exit code, and that the terminal is
// neither drawn on nor switched into another mode.
#include <gtest/gtest.h>

#include <algorithm>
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
using testing_support::ChildOutput;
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

// The command line's conventions, as a script meets them: "--" ends the options and anything
// after it is refused as an operand; an unknown option close to a known one names it; every
// text of the user's that a refusal repeats reaches standard error escaped (no ESC, BEL or
// stray byte as itself), as a refused answered name does.
TEST(CommandLineProcess, ConventionsAndEscapedEchoes) {
  const std::string usage = "Usage: quillborrow [--seed SECONDS] [--lists DIR]\n";
  const std::string hint = "Try 'quillborrow --help' for more information.\n";
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    std::string errStart;  // the start of standard error
    std::size_t sentences;
  } cases[] = {
      {{"--", "-n", "3"},
       2,
       "quillborrow: unexpected operand '-n' after '--' (the program takes no operands)\n" + usage,
       0},
      {{"-n", "3", "--"}, 0, "", 3},
      {{"--he"}, 2, "quillborrow: unknown argument '--he'\nDid you mean '--help'?\n" + hint, 0},
      {{"--lits", "x"}, 2, "quillborrow: unknown argument '--lits'\nDid you mean '--lists'?\n", 0},
      {{"--bogus\x1b[?25l"}, 2, "quillborrow: unknown argument '--bogus\u2190[?25l'\n" + hint, 0},
      {{"-n", "1\x1b[?25l"}, 2, "quillborrow: -n: '1\u2190[?25l' is not a count\n" + usage, 0},
      {{"--seed", "\x1b]2;pwned\x07"},
       2,
       "quillborrow: --seed: '\u2190]2;pwned\u2022' is not a time of day",
       0},
      {{"-n", "1", "-o", "a\xe2\x82\xac.txt"},
       2,
       "quillborrow: the output file 'a\\xE2\\x82\\xAC.txt' has a character that no file name",
       0},
      {{"--", "\xff\x9b"}, 2, "quillborrow: unexpected operand '\\xFF\\x9B' after '--'", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    RunDirectory dir;
    ChildOptions options;
    options.arguments = c.arguments;
    options.setup = [] { ::setenv("LC_ALL", "C.UTF-8", 1); };
    const ChildResult result = testing_support::runChild(dir.path(), options, 30s);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_EQ(result.err.substr(0, c.errStart.size()), c.errStart);
    EXPECT_EQ(result.err.find_first_of("\x1b\x07\xff"), std::string::npos) << result.err;
    EXPECT_EQ(static_cast<std::size_t>(std::count(result.out.begin(), result.out.end(), '\n')),
              c.sentences);
  }
}

// -o - writes the bytes -o FILE writes (code page 437, CR LF, the notice) to standard output,
// to a file or a pipe alike; at a terminal, which would take the lists' control bytes for its
// own, it is refused before anything is drawn or read.
TEST(CommandLineProcess, DashOutputWritesTheFilesBytes) {
  RunDirectory dir;
  ChildOptions file;
  file.arguments = {"-n", "300", "--seed", "4321", "-o", "lauseet.txt"};
  ASSERT_EQ(testing_support::runChild(dir.path(), file, 30s).exitCode, 0);
  const std::string expected = testing_support::readFile(dir / "lauseet.txt");
  ASSERT_NE(expected.find(" This file is generated by Quillborrow 2000.\r\n"), std::string::npos);
  for (ChildOutput output : {ChildOutput::file, ChildOutput::pipe}) {
    ChildOptions dash;
    dash.arguments = {"-n", "300", "--seed", "4321", "-o", "-"};
    dash.output = output;
    const ChildResult result = testing_support::runChild(dir.path(), dash, 30s);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.out == expected) << result.out.substr(0, 200);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "-"));

  const TerminalRun run = runAtTerminal(dir.path(), {{"-n", "3", "-o", "-"}, {}});
  ASSERT_FALSE(run.result.timedOut);
  EXPECT_EQ(run.result.exitCode, 2);
  const std::string refused = "quillborrow: -o -: standard output is a terminal";
  EXPECT_EQ(run.result.err.substr(0, refused.size()), refused);
  EXPECT_EQ(run.terminal, "");
  EXPECT_TRUE(run.modesKept());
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
