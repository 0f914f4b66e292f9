#pragma once

#include <csignal>
#include <vector>

#include "platform/interrupts.h"

namespace platform {

// Turns every signal whose default action ends the process into a stop request that the
// program acts on at its next safe point: its files are closed with every whole line, the
// space reserved ahead is given back and the terminal is put back before it ends. SIGPIPE (the
// reader of standard output, or of an output pipe, has gone) is one of them: the write that met
// it fails as well, and the program ends instead of going on writing for nobody.
// Not taken: SIGKILL and SIGSTOP, which cannot be; the crashes (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT), after which the program cannot go on safely (the terminal session puts the
// terminal back before they end it); SIGXFSZ, which is ignored: a write beyond the file-size
// limit then fails as a full disk does, and the program reports it instead of dying of it.
// A signal that was ignored when the program started (nohup, trap '' INT) stays ignored.
// Waits for input poll wakeFd() beside their own descriptor, so a signal ends a wait at once.
// One instance at a time; the previous dispositions come back when it is destroyed.
class SignalStops : public Interrupts {
 public:
  SignalStops();
  ~SignalStops() override;
  SignalStops(const SignalStops&) = delete;
  SignalStops& operator=(const SignalStops&) = delete;

  int pendingStop() const override;
  // Readable once a stop request has arrived.
  int wakeFd() const;

  // Whether a run stopped by `signal` ends with the exit code 128 + signal (SIGINT, SIGTERM,
  // SIGHUP, SIGPIPE: the program's documented ends) rather than by the signal itself, raised
  // again with its default action once everything is put back (so that SIGQUIT still dumps
  // core where cores are on, and the caller sees the signal that ended it).
  static bool endsWithExitCode(int signal);
  // Whether `signal` is taken as a stop request (when the caller did not ignore it).
  static bool isStopSignal(int signal);

 private:
  struct Previous {
    int signal;
    struct sigaction action;
  };
  std::vector<Previous> previous_;
  struct sigaction previousFileSize_ = {};
};

// While one lives, a SIGPIPE is the failure of the write that raised it and no stop request:
// for the writes to a FIFO or socket that the program writes as a file, whose reader gone
// fails that file (EPIPE), while standard output's reader gone stays a stop request. A write
// raises its SIGPIPE before it returns, in the thread that made it, so the signal that comes
// meanwhile is the write's own. Costs no system call.
class PipeWriteOwned {
 public:
  PipeWriteOwned();
  ~PipeWriteOwned();
  PipeWriteOwned(const PipeWriteOwned&) = delete;
  PipeWriteOwned& operator=(const PipeWriteOwned&) = delete;
};

}  // namespace platform
