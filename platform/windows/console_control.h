#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/windows/win32.h"

namespace platform {

// The stop requests of a Windows program, numbered as the Linux signals that mean the same,
// so that the exit codes (128 + the number) are the same on both hosts.
namespace stopsignal {
inline constexpr int hangUp = 1;       // the console was closed, the user logged off
inline constexpr int interrupt = 2;    // Ctrl-C or Ctrl-Break without a console keyboard
inline constexpr int brokenPipe = 13;  // the reader of standard output has gone
inline constexpr int terminate = 15;   // the system shuts down
}  // namespace stopsignal

// The console's control events (SetConsoleCtrlHandler), taken on the thread the system runs
// them on:
// - Ctrl-C and Ctrl-Break: while the console keyboard reads the console's input (breakKeys
//   set) they become its keys, Ctrl-C ({3, 46}) and Ctrl-Break ({0, 0}); otherwise they are
//   stop requests (interrupt). The console delivers Ctrl-C as a key of its own where processed
//   input is off; where it delivers an event instead, twice within a moment (a signal passed
//   on by a wrapper process), it counts once.
// - closing the console, logging off, shutting down: stop requests, acted on at the program's
//   safe points; the handler then holds the closing console for a grace time, within which
//   the program ends on its own (its exit ends the handler).
// Waits wait on wakeEvent() beside their own handle, so a stop request ends them at once.
// One instance at a time; the handler is removed when it is destroyed.
class ConsoleControl : public Interrupts {
 public:
  ConsoleControl();
  ~ConsoleControl() override;
  ConsoleControl(const ConsoleControl&) = delete;
  ConsoleControl& operator=(const ConsoleControl&) = delete;

  int pendingStop() const override { return pending_.load(); }
  // Signalled (for good) once a stop request has arrived.
  HANDLE wakeEvent() const { return wake_; }
  // A stop request from the program's own host (standard output's reader has gone).
  void requestStop(int signal);

  void setBreakKeys(bool keys) { breakKeys_.store(keys); }
  // The next Ctrl-C or Ctrl-Break key that came as an event; breakKeyEvent() is signalled
  // while one waits.
  std::optional<KeyPress> takeBreakKey();
  HANDLE breakKeyEvent() const { return breakKey_; }
  void clearBreakKeys();

  // The handler itself: what the system calls, callable by tests (Wine delivers only Ctrl-C).
  BOOL handle(DWORD event);
  // How long a closing console is held (the system allows about five seconds).
  void setCloseGraceMs(DWORD ms) { closeGraceMs_.store(ms); }

  // Two Ctrl-C events closer than this are one key press.
  static constexpr ULONGLONG kRepeatMs = 100;

 private:
  void pushBreakKey(KeyPress key);

  HANDLE wake_ = nullptr;
  HANDLE breakKey_ = nullptr;
  std::atomic<int> pending_{0};
  std::atomic<bool> breakKeys_{false};
  std::mutex mutex_;
  std::deque<KeyPress> keys_;
  ULONGLONG lastCtrlC_ = 0;
  bool anyCtrlC_ = false;
  std::atomic<DWORD> closeGraceMs_{4500};
};

}  // namespace platform
