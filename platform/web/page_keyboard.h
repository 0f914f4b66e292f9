#pragma once

#include <deque>
#include <optional>

#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/web/browser_keys.h"

namespace platform {

// The key presses the page hands to the program (a ring of them shared with the page, which
// the program's side waits on) and the page's stop request.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key press the page has handed over, waiting for one up to `timeoutMs` (-1: as
  // long as it takes, 0: not at all); empty when none came in that time or when a stop
  // request is pending.
  virtual std::optional<BrowserKey> next(int timeoutMs) = 0;
  // The stop request the page made (a signal's number, as a POSIX host would get), or 0.
  virtual int stopRequest() const = 0;
};

// The keyboard in a page: the browser's key presses as PC keys (pcKeyOf), with the type-ahead
// kept in order; presses that are no PC key are dropped. A wait ends early on a stop request.
class PageKeyboard : public Keyboard {
 public:
  explicit PageKeyboard(KeySource& source) : source_(source) {}

  bool keyWaiting() override;
  std::optional<KeyPress> waitKey() override;
  void awaitKey(int timeoutMs) override;
  void flush() override;
  void restoreBreakChecking() override {}

 private:
  // Takes what the page has handed over, waiting up to `timeoutMs` for the first of it.
  void take(int timeoutMs);

  KeySource& source_;
  std::deque<KeyPress> keys_;
};

// The page's stop request as the program's stop request.
class PageInterrupts : public Interrupts {
 public:
  explicit PageInterrupts(const KeySource& source) : source_(source) {}
  int pendingStop() const override { return source_.stopRequest(); }

 private:
  const KeySource& source_;
};

}  // namespace platform
