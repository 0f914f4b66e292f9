#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace testing_support {

// A scratch directory (tests/support) holding a copy of the repository's kamat/; removed with
// everything in it when the object goes.
class RunDirectory {
 public:
  RunDirectory();

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  ScratchDirectory scratch_;
  std::string path_;
};

// How a child's standard output is connected.
enum class ChildOutput {
  file,    // a file (ChildResult::out holds it)
  closed,  // no descriptor 1 at all
  pipe,    // a pipe whose read end the test holds (Child::outputFd); wait() reads what is
           // left in it into ChildResult::out until the test closes it
};

struct ChildOptions {
  std::string input;  // standard input, from a file
  ChildOutput output = ChildOutput::file;
  // Runs in the child after fork, before the program starts (limits, signals, user).
  std::function<void()> setup;
  // The program to start (looked up on PATH when it has no slash); the built program when empty.
  std::string program;
  // With ChildOutput::file, the file standard output goes to instead of one of the child's own
  // (ChildResult::out then stays empty).
  std::string outputPath;
  // The program's arguments (after its name).
  std::vector<std::string> arguments;
};

// How a program on a pseudo-terminal is started.
struct PtyOptions {
  std::vector<std::string> arguments;  // after the program's name
  // Variables set ("NAME=value") or, without "=", removed. TERM is xterm-256color unless it
  // is named here.
  std::vector<std::string> environment;
};

struct ChildResult {
  bool exited = false;      // ended by exit() rather than by a signal
  int exitCode = -1;        // the exit code, or 128 + the signal that killed it
  bool coreDumped = false;  // killed by a signal that left a core dump
  bool timedOut = false;
  std::string out;
  std::string err;
  long peakKilobytes = 0;    // the child's peak resident memory (getrusage); it counts at least
                             // what the test process held when it forked the child:
  long parentKilobytes = 0;  // the test process's resident memory at that moment
  double seconds = 0.0;
};

// The built program started in a directory, with its standard error in a file.
class Child {
 public:
  Child(const std::string& directory, const ChildOptions& options);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  int outputFd() const { return outFd_; }
  void closeOutput();
  // Sends the signal (unless the child has been reaped); false where it cannot be sent.
  bool signal(int number) const;
  // Waits at most `limit` for the program to end; past it the child is killed (and the result
  // says timedOut).
  ChildResult wait(std::chrono::milliseconds limit);
  // Reads what the pipe holds now (without waiting) and appends it; false at its end.
  bool readOutput(std::string& into);
  // Reads the pipe one read at a time, as `head` does, appending to `into` until a line end has
  // come (true), never reading on past it to drain the pipe; false at its end or after `limit`.
  bool readFirstLine(std::string& into, std::chrono::milliseconds limit);

 private:
  ScratchDirectory streams_;  // the files of the child's standard streams
  std::string scratch_ = streams_.path().string();
  pid_t pid_ = -1;
  int outFd_ = -1;
  ChildOutput output_;
  std::string outputPath_;
  std::chrono::steady_clock::time_point started_;
  bool reaped_ = false;
  long parentKilobytes_ = 0;
};

// The built program on a pseudo-terminal of its own (its controlling terminal, standard input
// and output), with standard error in a file. `environment` holds NAME=value settings for the
// program beside the terminal type.
class PtyChild {
 public:
  PtyChild(const std::string& directory, int rows, int columns, const PtyOptions& options = {});
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  pid_t pid() const { return pid_; }
  // Keys typed at the terminal.
  void type(const std::string& keys) const;
  // Reads what the program wrote to the terminal so far (the terminal must not fill up).
  void drain();
  // `stty -g` of the terminal: now, and as it was before the program started.
  std::string stty() const;
  const std::string& sttyBefore() const { return sttyBefore_; }
  ChildResult wait(std::chrono::milliseconds limit);
  const std::string& screenBytes() const { return screen_; }
  // Reads what the program writes until `text` is among it; false when `limit` passed first.
  bool waitForScreen(const std::string& text, std::chrono::milliseconds limit);

 private:
  ScratchDirectory streams_;  // the file of the child's standard error
  std::string scratch_ = streams_.path().string();
  std::string slaveName_;
  std::string sttyBefore_;
  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string screen_;
  std::chrono::steady_clock::time_point started_;
};

// A run of the program on a pseudo-terminal of its own to its end.
struct TerminalRun {
  ChildResult result;
  std::string terminal;  // every byte the terminal received
  std::string stty;      // `stty -g` of the terminal after the run, and before it
  std::string sttyBefore;
  // Whether the program left the terminal's modes as it found them.
  bool modesKept() const { return !sttyBefore.empty() && stty == sttyBefore; }
};

// What is typed once the terminal shows a text.
struct Typing {
  std::string shown;
  std::string typed;
};

// Runs the program on a `rows` x `columns` pseudo-terminal, each key typed once the text before
// it is shown (keys typed before the program has taken the terminal over would go through the
// line discipline), then waits at most `limit` for the end (a moment only when a text never
// showed, which fails the test).
TerminalRun runAtTerminal(const std::string& directory, int rows, int columns,
                          const PtyOptions& options, const std::vector<Typing>& typing = {},
                          std::chrono::milliseconds limit = std::chrono::seconds(60));

// Runs the program to its end (bounded).
ChildResult runChild(const std::string& directory, const ChildOptions& options,
                     std::chrono::milliseconds limit = std::chrono::seconds(60));

// Waits until `predicate` holds, polling; false when `limit` passed first.
bool waitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds limit);

// The state letter of a process as /proc shows it ('R' running, 'S' asleep in a wait that a
// signal ends, 'D' in one it does not, 'T' stopped, 'Z' ended and not yet reaped), or 0 where
// it cannot be read.
char processState(pid_t pid);

// The entries of a word-list file in the repository's kamat/ (one per CR LF line).
std::vector<std::string> listEntries(const std::string& list);

// The word lists' file names in kamat/, in the order of a sentence's words.
inline constexpr const char* kListFiles[] = {"kuka.dat", "tekee.dat", "kohde.dat", "milloin.dat",
                                             "missa.dat"};

// Writes the five lists into `directory` (made where missing), each of the one entry `words`
// gives it, so that every sentence is those words in order.
void writeLists(const std::string& directory, const std::string (&words)[5]);

// Whether `line` is five entries of the five lists joined by single blanks.
class SentenceChecker {
 public:
  SentenceChecker();
  bool isSentence(const std::string& line) const;

 private:
  bool matches(const std::string& line, std::size_t pos, std::size_t list) const;
  std::vector<std::vector<std::string>> lists_;
};

// The lines of a file's text, each without its CR LF; `whole` tells whether the text ends
// with a line end (the last line is then not torn).
std::vector<std::string> splitLines(const std::string& text, bool& whole);

// One checker of the shipped lists, made at its first use.
const SentenceChecker& sentences();

// A private mount namespace for this test process (and the children it starts), made at the
// first call: empty, or the reason why it cannot be had (not root, no mount namespaces).
std::string privateMounts();

// The size of the file at `path`, or 0 when there is none.
std::uintmax_t fileSize(const std::string& path);

}  // namespace testing_support
