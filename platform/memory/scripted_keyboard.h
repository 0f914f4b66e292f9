#pragma once

#include <deque>
#include <string_view>

#include "platform/keyboard.h"

namespace platform {

// A keyboard that replays a script of key presses. When the script is used up, waitKey()
// returns empty (as a keyboard wait cut short does).
class ScriptedKeyboard : public Keyboard {
 public:
  void press(KeyPress key) { keys_.push_back(key); }
  // Each byte as an ordinary character key (scan code 0).
  void type(std::string_view characters);
  // A key without a character: {0, scanCode}.
  void pressSpecial(std::uint8_t scanCode) { press({0, scanCode}); }

  bool keyWaiting() override { return !keys_.empty(); }
  std::optional<KeyPress> waitKey() override;
  void awaitKey(int timeoutMs) override {
    ++awaits_;
    lastAwaitMs_ = timeoutMs;
  }
  void flush() override;
  void restoreBreakChecking() override { ++breakRestores_; }

  std::size_t waiting() const { return keys_.size(); }
  int waits() const { return waits_; }
  int awaits() const { return awaits_; }
  int lastAwaitMs() const { return lastAwaitMs_; }
  int flushes() const { return flushes_; }
  int breakRestores() const { return breakRestores_; }

 private:
  std::deque<KeyPress> keys_;
  int waits_ = 0;
  int awaits_ = 0;
  int lastAwaitMs_ = 0;
  int flushes_ = 0;
  int breakRestores_ = 0;
};

}  // namespace platform
