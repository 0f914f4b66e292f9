/*
 * Turns a console's input records into a queue of key presses that callers can test, wait for or
 * drop. takeInput fills the queue without blocking and wait blocks without reading; waitKey
 * alternates the two until a key or a stop request comes, while awaitKey does each at most once.
 * The constructor changes the console's mode and the destructor puts it back.
 */
#include "platform/windows/console_keyboard.h"

#include <array>

#include "platform/windows/console_key_map.h"

namespace platform {

namespace {

// Raw input: no line editing, no echo, no Ctrl-C handling by the console; size changes
// reported. Quick edit and insert mode stay as the user has them.
DWORD rawMode(DWORD original) {
  // The console heeds the quick edit and insert bits only when ENABLE_EXTENDED_FLAGS is set with
  // them.
  return ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
         (original & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE));
}

}  // namespace

ConsoleKeyboard::ConsoleKeyboard(HANDLE input, ConsoleControl& control)
    : input_(input), control_(control) {
  if (input_ == nullptr) return;
  // modeSet_ needs both calls to succeed, so the destructor never writes back a mode that was not
  // read.
  if (GetConsoleMode(input_, &originalMode_) && SetConsoleMode(input_, rawMode(originalMode_))) {
    modeSet_ = true;
  }
  control_.setBreakKeys(true);
}

ConsoleKeyboard::~ConsoleKeyboard() {
  if (input_ == nullptr) return;
  control_.setBreakKeys(false);
  if (modeSet_) SetConsoleMode(input_, originalMode_);
}

bool ConsoleKeyboard::stopped() const {
  return WaitForSingleObject(control_.wakeEvent(), 0) == WAIT_OBJECT_0;
}

void ConsoleKeyboard::takeInput() {
  if (input_ == nullptr) return;
  while (std::optional<KeyPress> key = control_.takeBreakKey()) keys_.push_back(*key);
  std::array<INPUT_RECORD, 64> records{};
  for (;;) {
    // Peeking first: a read never waits. (The console host under Wine only reads its
    // terminal for a peek or a read, not for a count of the events.)
    DWORD available = 0;
    if (!PeekConsoleInputW(input_, records.data(), 1, &available) || available == 0) return;
    DWORD count = 0;
    if (!ReadConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &count)) {
      return;
    }
    // With 100 records waiting, one round takes 64 and the next 36; the peek after that finds none
    // and ends the loop.
    for (DWORD i = 0; i < count; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        if (onResize) onResize();
        continue;
      }
      if (record.EventType != KEY_EVENT) continue;
      const std::optional<KeyPress> key = mapKeyEvent(record.Event.KeyEvent);
      if (!key) continue;
      // A held key can come as one record with a count: 3 queues it three times, and 0 still
      // counts as one press.
      const WORD repeats = record.Event.KeyEvent.wRepeatCount;
      keys_.insert(keys_.end(), static_cast<std::size_t>(repeats == 0 ? 1 : repeats), *key);
    }
  }
}

void ConsoleKeyboard::wait(DWORD timeoutMs) {
  const HANDLE handles[] = {control_.wakeEvent(), control_.breakKeyEvent(), input_};
  // The wake event stands first in the array so that a count of 1 watches it alone when there is
  // no input handle.
  const DWORD count = input_ != nullptr ? 3 : 1;
  WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
}

bool ConsoleKeyboard::keyWaiting() {
  if (keys_.empty()) takeInput();
  return !keys_.empty();
}

std::optional<KeyPress> ConsoleKeyboard::waitKey() {
  // Keys already queued are handed out even after a stop request, which is looked at only while
  // the queue is empty.
  while (keys_.empty()) {
    if (input_ == nullptr || stopped()) return std::nullopt;
    takeInput();
    if (keys_.empty()) wait(INFINITE);
  }
  const KeyPress key = keys_.front();
  keys_.pop_front();
  return key;
}

void ConsoleKeyboard::awaitKey(int timeoutMs) {
  if (!keys_.empty()) return;
  takeInput();
  if (!keys_.empty()) return;
  // A negative timeout waits without limit. The return promises no key: a key release or a size
  // change ends the wait too.
  wait(timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
}

void ConsoleKeyboard::flush() {
  keys_.clear();
  if (input_ == nullptr) return;
  control_.clearBreakKeys();
  FlushConsoleInputBuffer(input_);
}

void ConsoleKeyboard::restoreBreakChecking() {
  if (input_ == nullptr) return;
  control_.setBreakKeys(false);
  // Ctrl-C goes back to the console only if the original mode had it so; the rest of the raw mode
  // stays.
  if (modeSet_)
    SetConsoleMode(input_, rawMode(originalMode_) | (originalMode_ & ENABLE_PROCESSED_INPUT));
}

}  // namespace platform
