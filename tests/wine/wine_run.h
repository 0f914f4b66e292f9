#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testing_support {

// The Windows program (quillborrow.exe) under wine, started from the Linux side. Wine's
// environment (WINEPREFIX with a running wineserver, WINEDEBUG, a UTF-8 locale) is the test
// process's own, as scripts/windows.sh sets it.

struct WineResult {
  std::string out;
  std::string err;
  int exitCode = -1;  // the exit code, or 128 + the signal that ended wine
  bool timedOut = false;
};

// Runs the program in `directory` with `input` as its standard input (a file) and standard
// output and error in files, so that both are redirected; at most `limit`. With `output`
// named, standard output goes there instead (WineResult::out stays empty). `exe` is the
// program started (the built quillborrow.exe when empty).
WineResult runWine(const std::string& directory, const std::string& input,
                   std::chrono::milliseconds limit = std::chrono::seconds(60),
                   const std::vector<std::string>& arguments = {}, const std::string& output = {},
                   const std::string& exe = {});

// The program started with its standard output on a pipe that the test reads when it wants
// (a pipe left unread holds the program in its next write), standard input from `input`
// (a file) and standard error in a file.
class WineChild {
 public:
  WineChild(const std::string& directory, const std::string& input);
  ~WineChild();
  WineChild(const WineChild&) = delete;
  WineChild& operator=(const WineChild&) = delete;

  // Closes the test's end of the output pipe: the program's next write finds no reader.
  void closeOutput();
  // Waits at most `limit` for the end (then kills it); reads what the pipe still holds.
  WineResult wait(std::chrono::milliseconds limit);

 private:
  std::string scratch_;
  pid_t pid_ = -1;
  int outFd_ = -1;
  bool reaped_ = false;
};

// Runs a program of the Windows build (a test helper) under wine and returns its standard
// output.
std::string runWineTool(const std::string& exe, const std::string& arguments = {});

}  // namespace testing_support
