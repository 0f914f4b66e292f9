#pragma once

#include <string>
#include <string_view>

#include "platform/linux/wake_descriptor.h"

namespace platform {

// The process's hold on its terminal, the only place that knows termios: the keyboard's raw
// mode (no ICANON, ECHO, ISIG, IEXTEN, IXON, ICRNL) and its return, the output descriptor
// (a descriptor of its own, so that non-blocking writes do not touch the shell's), the
// window size, and the terminal's part in signals:
// - SIGWINCH asks for a redraw at the new size;
// - SIGTSTP from outside puts the terminal back and stops; SIGCONT takes it over again and
//   asks for a redraw;
// - a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) or an uncaught exception puts the
//   terminal back before the process dies.
// refreshFd() becomes readable when a redraw is asked for. One instance at a time.
class TerminalSession {
 public:
  // `inputFd` / `outputFd`: the terminal's descriptors (standard input and output), or -1
  // for a side that is not a terminal. `wake` (a stop request) cuts the waits for the
  // terminal short.
  TerminalSession(int inputFd, int outputFd, WakeDescriptor wake = {});
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  bool hasInput() const { return inputFd_ >= 0; }
  bool hasOutput() const { return outputFd_ >= 0; }
  int inputFd() const { return inputFd_; }
  int refreshFd() const;

  // The window's rows and columns (0, 0 when unknown).
  void windowSize(int& rows, int& columns) const;

  // Writes what the terminal takes now without waiting; `bytes` keeps the rest.
  void writeSome(std::string& bytes);
  // Writes everything, waiting for the terminal; once a stop request has come, only for a
  // short time (kTerminalGraceMs). False when not all of it went out.
  bool writeAll(std::string_view bytes);
  bool outputBroken() const { return outputBroken_; }

  // What the signals asked for since the last look: a new size (SIGWINCH) and a redraw (after
  // SIGCONT). Looking clears both and empties refreshFd().
  struct Events {
    bool resized = false;
    bool continued = false;
  };
  Events takeEvents();

  // What puts the terminal's modes back in an emergency, and what takes it over again after
  // a suspension (both kept for the signal handlers).
  void setEmergencyBytes(std::string_view restore, std::string_view takeOver);

  // The interrupt keys' handling (ISIG) as it was found; the rest of raw mode stays.
  void restoreBreakChecking();
  // The end: `farewell` is written, replies that are still on their way are drained (a cursor
  // position request marks their end; a stop request cuts the wait for it short), and the
  // terminal modes are put back exactly.
  void end(std::string_view farewell);
  // Modes back as found, without any output (idempotent).
  void restore();

 private:
  void drainReplies();

  WakeDescriptor wake_;
  int inputFd_ = -1;
  int outputFd_ = -1;
  bool ownOutputFd_ = false;
  bool outputBroken_ = false;
  bool ended_ = false;
};

}  // namespace platform
