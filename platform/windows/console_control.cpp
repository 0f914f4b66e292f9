/*
 * Turns the console's control events into queued break keys or one pending stop request. The
 * system runs onControlEvent on a thread of its own, which finds the instance through gControl;
 * the program picks up the results with takeBreakKey() and pendingStop(). The key queue and its
 * event change together under mutex_, while the stop number is an atomic whose event is set and
 * not reset here.
 */
#include "platform/windows/console_control.h"

#include "platform/pc_keys.h"

namespace platform {

namespace {

// The instance the system's handler reaches.
std::atomic<ConsoleControl*> gControl{nullptr};

BOOL WINAPI onControlEvent(DWORD event) {
  ConsoleControl* control = gControl.load();
  return control != nullptr ? control->handle(event) : FALSE;
}

using keys::kCtrlBreak;
using keys::kCtrlC;

}  // namespace

ConsoleControl::ConsoleControl()
    : wake_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      breakKey_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  // Stored before the handler is registered, so that the first event already finds the instance;
  // the destructor goes the other way round.
  gControl.store(this);
  SetConsoleCtrlHandler(onControlEvent, TRUE);
}

ConsoleControl::~ConsoleControl() {
  SetConsoleCtrlHandler(onControlEvent, FALSE);
  gControl.store(nullptr);
  if (wake_ != nullptr) CloseHandle(wake_);
  if (breakKey_ != nullptr) CloseHandle(breakKey_);
}

void ConsoleControl::requestStop(int signal) {
  int none = 0;
  // Only the first request is kept: with 2 pending, a later 15 finds no 0 to replace.
  pending_.compare_exchange_strong(none, signal);
  SetEvent(wake_);
}

std::optional<KeyPress> ConsoleControl::takeBreakKey() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (keys_.empty()) return std::nullopt;
  const KeyPress key = keys_.front();
  keys_.pop_front();
  if (keys_.empty()) ResetEvent(breakKey_);
  return key;
}

void ConsoleControl::clearBreakKeys() {
  std::lock_guard<std::mutex> lock(mutex_);
  keys_.clear();
  ResetEvent(breakKey_);
}

void ConsoleControl::pushBreakKey(KeyPress key) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (key == kCtrlC) {
    const ULONGLONG now = GetTickCount64();
    const bool repeat = anyCtrlC_ && now - lastCtrlC_ < kRepeatMs;
    anyCtrlC_ = true;
    // A dropped repeat moves the time too: events at 0, 80 and 160 ms make one key.
    lastCtrlC_ = now;
    if (repeat) return;
  }
  keys_.push_back(key);
  SetEvent(breakKey_);
}

BOOL ConsoleControl::handle(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (breakKeys_.load()) {
        pushBreakKey(event == CTRL_C_EVENT ? kCtrlC : kCtrlBreak);
      } else {
        requestStop(stopsignal::interrupt);
      }
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      requestStop(event == CTRL_SHUTDOWN_EVENT ? stopsignal::terminate : stopsignal::hangUp);
      // The program ends at its next safe point; its exit ends this thread too. Returning
      // lets the system end the process.
      Sleep(closeGraceMs_.load());
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace platform
