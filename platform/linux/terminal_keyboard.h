#pragma once

#include <termios.h>

#include <deque>

#include "platform/keyboard.h"

namespace platform {

// The keyboard of a terminal in raw mode: Ctrl-C arrives as a key, not as a signal.
// With fd -1 there is no keyboard: nothing is ever waiting.
class TerminalKeyboard : public Keyboard {
 public:
  TerminalKeyboard(int fd, int wakeFd);
  ~TerminalKeyboard() override;
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

  bool keyWaiting() override;
  std::optional<KeyPress> waitKey() override;
  void flush() override;
  void restoreBreakChecking() override;

 private:
  bool readAvailable(int timeoutMs);

  int fd_;
  int wakeFd_;
  bool raw_ = false;
  termios original_{};
  std::deque<KeyPress> keys_;
};

}  // namespace platform
