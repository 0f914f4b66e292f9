#pragma once

#include <functional>

#include "platform/keyboard.h"
#include "platform/linux/terminal_session.h"
#include "platform/linux/wake_descriptor.h"
#include "platform/terminal/key_decoder.h"

namespace platform {

// The keyboard of a terminal in raw mode: Ctrl-C arrives as a key ({3, 46}), not as a signal;
// escape sequences become PC key codes. Without a terminal session that has input, there is
// no keyboard: nothing is ever waiting and waits return empty.
class TerminalKeyboard : public Keyboard {
 public:
  // A stop request (`wake`) ends a wait, which then returns empty. On the Linux
  // console (`linuxConsole`) the modifier keys are read from the console with each read, as
  // its sequences do not carry them.
  // `glyphs`: the locale's character set, in which the terminal sends typed characters.
  TerminalKeyboard(TerminalSession* session, WakeDescriptor wake, bool linuxConsole = false,
                   GlyphSet glyphs = {});
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

  bool keyWaiting() override;
  std::optional<KeyPress> waitKey() override;
  void awaitKey(int timeoutMs) override;
  void flush() override;
  void restoreBreakChecking() override;

  // Called while a wait is on when the screen must be redrawn (a resize, a continue).
  std::function<void()> onRefresh;

 private:
  // Reads what has arrived, waiting at most timeoutMs (-1: until something happens).
  void readInput(int timeoutMs);
  static KeyDecoder::Millis now();

  TerminalSession* session_;
  int fd_;
  WakeDescriptor wake_;
  bool linuxConsole_;
  bool ended_ = false;
  KeyDecoder decoder_;
};

}  // namespace platform
