#pragma once

#include <string_view>

namespace runtime {

// The operating system's console output of single bytes: the bytes go to the screen at the
// place where the visible cursor was last put (teletype style: CR, LF and BEL act), or to
// standard output when that is redirected. The fatal report, "*Break*" and the key pause use it.
class ConsoleOutput {
 public:
  virtual ~ConsoleOutput() = default;
  virtual void writeConsole(std::string_view bytes) = 0;
  // Whether the bytes go to a screen (the program's text screen), where the key pause after a
  // failure at a console is made; an output without one (the batch mode's) has no key pause.
  virtual bool isScreen() const { return false; }
  // Shows everything written so far at once, before the program waits for a key.
  virtual void showNow() {}
};

}  // namespace runtime
