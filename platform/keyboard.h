#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// One key press as the PC keyboard delivers it: a character code (0 for keys without a
// character) and the key's scan code. Ctrl-Break is {0, 0}.
struct KeyPress {
  std::uint8_t character = 0;
  std::uint8_t scanCode = 0;
  friend bool operator==(KeyPress, KeyPress) = default;
};

// The keyboard's type-ahead.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // True when a key is waiting; never waits.
  virtual bool keyWaiting() = 0;
  // Takes the next key, waiting for one. Empty when the wait was cut short by a stop request
  // (see Interrupts) or when no keyboard is left to read from.
  virtual std::optional<KeyPress> waitKey() = 0;
  // Waits until a key is waiting, a stop request arrives or `timeoutMs` has passed; takes no
  // key. Lets a loop that polls for keys wait without keeping the processor busy.
  virtual void awaitKey(int timeoutMs) = 0;
  // Discards every key typed ahead.
  virtual void flush() = 0;
  // Puts back the host's break handling (interrupt keys) as it was found at start.
  virtual void restoreBreakChecking() = 0;
};

}  // namespace platform
