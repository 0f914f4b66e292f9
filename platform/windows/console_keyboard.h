#pragma once

#include <deque>
#include <functional>

#include "platform/keyboard.h"
#include "platform/windows/console_control.h"
#include "platform/windows/win32.h"

namespace platform {

// The keyboard of a Windows console: its input records (ReadConsoleInputW) with processed
// input off, so that Ctrl-C is a key, and window input on, so that size changes are told
// (onResize). Keys become PC keys by mapKeyEvent; Ctrl-C and Ctrl-Break that come as control
// events are taken from the ConsoleControl. Without an input handle there is no keyboard:
// nothing is ever waiting and waits return empty. The input mode is put back when it goes.
class ConsoleKeyboard : public Keyboard {
 public:
  // `input`: the console's input handle, or nullptr.
  ConsoleKeyboard(HANDLE input, ConsoleControl& control);
  ~ConsoleKeyboard() override;
  ConsoleKeyboard(const ConsoleKeyboard&) = delete;
  ConsoleKeyboard& operator=(const ConsoleKeyboard&) = delete;

  bool keyWaiting() override;
  std::optional<KeyPress> waitKey() override;
  void awaitKey(int timeoutMs) override;
  void flush() override;
  void restoreBreakChecking() override;

  // Called when the console reports a new buffer size.
  std::function<void()> onResize;

 private:
  // Takes the records waiting, without waiting.
  void takeInput();
  // Waits until input, a control-event key or a stop request comes, at most timeoutMs.
  void wait(DWORD timeoutMs);
  bool stopped() const;

  HANDLE input_;
  ConsoleControl& control_;
  DWORD originalMode_ = 0;
  bool modeSet_ = false;
  std::deque<KeyPress> keys_;
};

}  // namespace platform
