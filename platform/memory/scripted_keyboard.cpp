/*
 * Queues typed bytes as key presses and hands them out in order. A wait on an empty queue is
 * counted too.
 */
#include "platform/memory/scripted_keyboard.h"

namespace platform {

void ScriptedKeyboard::type(std::string_view characters) {
  for (char c : characters) press({static_cast<std::uint8_t>(c), 0});
}

std::optional<KeyPress> ScriptedKeyboard::waitKey() {
  ++waits_;
  if (keys_.empty()) return std::nullopt;
  const KeyPress key = keys_.front();
  keys_.pop_front();
  return key;
}

void ScriptedKeyboard::flush() {
  ++flushes_;
  keys_.clear();
}

}  // namespace platform
