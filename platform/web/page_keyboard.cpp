/*
 * Moves presses from the page's key source into one queue that the polling, waiting and flushing
 * calls share, so their order survives any mix of those calls.
 */
#include "platform/web/page_keyboard.h"

#include <chrono>

namespace platform {

void PageKeyboard::take(int timeoutMs) {
  std::optional<BrowserKey> pressed = source_.next(timeoutMs);
  while (pressed) {
    if (const std::optional<KeyPress> key = pcKeyOf(*pressed)) keys_.push_back(*key);
    pressed = source_.next(0);  // what came with it, without waiting
  }
}

bool PageKeyboard::keyWaiting() {
  if (keys_.empty()) take(0);
  return !keys_.empty();
}

std::optional<KeyPress> PageKeyboard::waitKey() {
  while (keys_.empty()) {
    if (source_.stopRequest() != 0) return std::nullopt;
    take(-1);
  }
  const KeyPress key = keys_.front();
  keys_.pop_front();
  return key;
}

void PageKeyboard::awaitKey(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed once: a press that is no PC key ends take() with the queue still empty,
  // and the loop must then wait only for the time left.
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (keys_.empty() && source_.stopRequest() == 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) return;
    take(static_cast<int>(left.count()));
  }
}

void PageKeyboard::flush() {
  take(0);
  keys_.clear();
}

}  // namespace platform
