#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "runtime/console_output.h"

namespace runtime {

// A raised run-time error on its way to the one place that takes it, ErrorTrap::run, which
// continues in the failure handler. Only ErrorTrap::raiseError throws it.
class RuntimeError : public std::exception {
 public:
  explicit RuntimeError(int number) noexcept : number_(number) {}
  int number() const noexcept { return number_; }
  const char* what() const noexcept override { return "run-time error"; }

 private:
  int number_;
};

// Process exit codes.
namespace exitcode {
inline constexpr int normal = 0;
inline constexpr int failure = 1;       // the failure handler ran, or a fatal report was written
inline constexpr int breakStop = 130;   // Ctrl-C / Ctrl-Break while a line was typed
inline constexpr int signalBase = 128;  // + the signal number of a stop request
}  // namespace exitcode

// The program's single failure path and its only way out.
//
// Services raise numbered run-time errors with raiseError(), which never returns. run() is
// the one place that catches them: the body runs until an error reaches the registered
// handler, which then runs in the body's place. Every end of the program (endProgram(),
// breakStop(), a fatal report, a stop request) runs termination exactly once: the end list,
// the key pause (after an error, at a console whose output is a screen: "Hit any key to return
// to system" and a key), the exit list, then the diagnostic on standard error; run() then
// returns the exit code.
// Errors raised while the handler runs or while the program ends reach no handler: they get
// the fatal report.
//
// The diagnostic has one line per error raised on the way to the end, in the host's terms
// first and the run-time's after: "quillborrow: kamat/kuka.dat: No such file or directory
// (Path not found, error 76)"; without a host reason "quillborrow: kamat/missa.dat: Input past
// end of file (error 62)". When standard output lost text (its host reported a failure), a
// last line says so ("quillborrow: standard output: No space left on device") and a run that
// would have ended with exit code 0 ends with 1.
class ErrorTrap {
 public:
  using Routine = std::function<void()>;

  // How long the key pause discards the keys that come in (typed ahead, or a key held down)
  // before it waits for the key that answers it; it looks at the keyboard in steps of
  // kKeyPauseStepMs.
  static constexpr int kKeyPauseMs = 200;
  static constexpr int kKeyPauseStepMs = 10;

  explicit ErrorTrap(platform::Host& host);
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Runs the program's body and returns the process exit code.
  int run(const Routine& body);

  // Registers the failure handler; an empty routine removes it (while an error is being
  // handled, that error is raised again with no handler: the fatal report).
  void setHandler(Routine handler);

  // Raises run-time error `number`. For the diagnostic line on standard error, `subject` names
  // what failed (the path of a file as the host was given it, or a name as typed) and
  // `reason` is the host's own words for why, when a host refusal lies behind the error.
  [[noreturn]] void raiseError(int number, std::string_view subject = {},
                               std::string_view reason = {});

  // For tests of one service at a time: while set, every raise is thrown straight back to the
  // caller, and nothing else happens (no abandon list, no handler, nothing recorded).
  void setPassThrough(bool passThrough) { passThrough_ = passThrough; }

  [[noreturn]] void endProgram();
  // The keyboard stop: keys typed ahead are discarded, "*Break*" is written at the cursor.
  [[noreturn]] void breakStop();
  // A safe point: ends the program when a stop request (a signal) is pending.
  void checkStop();
  // Whether a stop request has come (the program ends at its next safe point, or is ending).
  bool stopRequested() const { return host_.interrupts.pendingStop() != 0; }

  // Routines of the three lists, run front to back.
  void onAbandon(Routine routine) { abandonList_.push_back(std::move(routine)); }
  void onEnd(Routine routine) { endList_.push_back(std::move(routine)); }
  void onExit(Routine routine) { exitList_.push_back(std::move(routine)); }

  void setConsole(ConsoleOutput* console) { console_ = console; }
  // Where the program is, for the fatal report (two 16-bit groups).
  void setLocation(std::uint16_t segment, std::uint16_t offset) {
    segment_ = segment;
    offset_ = offset;
  }

  std::uint16_t currentErrorCode() const { return errorCode_; }
  bool handling() const { return handling_; }
  bool terminating() const { return terminating_; }

  // The module name shown in the fatal report.
  static constexpr std::string_view kModuleName = "QUILLBOR";
  // The name the diagnostic lines begin with.
  static constexpr std::string_view kProgramName = "quillborrow";

 private:
  struct ProgramEnd {
    int exitCode;
  };
  struct Failure {
    int number;
    std::string subject;
    std::string reason;
  };

  static std::string diagnostic(const Failure& failure);
  [[noreturn]] void fatalReport(int number);
  [[noreturn]] void terminate(int exitCode);
  void keyPause();
  void writeConsole(std::string_view bytes);
  static void runList(std::vector<Routine>& list);

  platform::Host& host_;
  ConsoleOutput* console_ = nullptr;
  Routine handler_;
  bool handling_ = false;
  bool terminating_ = false;
  bool passThrough_ = false;
  bool abandoning_ = false;
  bool failed_ = false;
  std::uint16_t errorCode_ = 0;
  std::uint16_t segment_ = 0;
  std::uint16_t offset_ = 0;
  std::vector<Failure> failures_;
  std::vector<Routine> abandonList_;
  std::vector<Routine> endList_;
  std::vector<Routine> exitList_;
};

}  // namespace runtime
