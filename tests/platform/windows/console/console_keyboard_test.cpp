/*
 * Checks how a ConsoleKeyboard turns console input records and control events into KeyPress
 * values, and when its waits end. ConsoleInput writes made-up records into the console's own input
 * queue, from which the keyboard under test reads. Ctrl-C, Ctrl-Break and the closing of the
 * console reach it by the other way, through ConsoleControl::handle, in some tests from a second
 * thread while the keyboard waits. The control is declared before the keyboard that refers to it,
 * so it outlives it.
 */
#include "platform/windows/console_keyboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/windows/console/console_fixture.h"
#include "support/printers.h"

namespace {

using platform::ConsoleControl;
using platform::ConsoleKeyboard;
using platform::KeyPress;
using Clock = std::chrono::steady_clock;

// The console's input, opened for the test; what it still holds is discarded at both ends.
class ConsoleInput {
 public:
  // CONIN$ names the console's input even when standard input is redirected. The flush drops keys
  // typed earlier, which would otherwise turn up among the expected ones.
  ConsoleInput()
      : handle_(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr)) {
    FlushConsoleInputBuffer(handle_);
  }
  ~ConsoleInput() {
    FlushConsoleInputBuffer(handle_);
    CloseHandle(handle_);
  }
  ConsoleInput(const ConsoleInput&) = delete;
  ConsoleInput& operator=(const ConsoleInput&) = delete;

  HANDLE handle() const { return handle_; }
  DWORD mode() const {
    DWORD mode = 0;
    GetConsoleMode(handle_, &mode);
    return mode;
  }
  // A key pressed and released, as the console reports it.
  void key(WORD vk, WORD scan, wchar_t character, DWORD state = 0, WORD repeats = 1) {
    INPUT_RECORD records[2] = {};
    for (int i = 0; i < 2; ++i) {
      records[i].EventType = KEY_EVENT;
      KEY_EVENT_RECORD& event = records[i].Event.KeyEvent;
      // The first record is the press and the second the release; the test of the key records
      // expects no KeyPress for a release.
      event.bKeyDown = i == 0 ? TRUE : FALSE;
      event.wRepeatCount = repeats;
      event.wVirtualKeyCode = vk;
      event.wVirtualScanCode = scan;
      event.uChar.UnicodeChar = character;
      event.dwControlKeyState = state;
    }
    put(records, 2);
  }
  void resize(SHORT columns, SHORT rows) {
    INPUT_RECORD record{};
    record.EventType = WINDOW_BUFFER_SIZE_EVENT;
    record.Event.WindowBufferSizeEvent.dwSize = COORD{columns, rows};
    put(&record, 1);
  }

 private:
  // ASSERT_TRUE and ASSERT_EQ return from the function on failure, so it has to be void; a failed
  // write is recorded, but key() and resize() return normally.
  void put(const INPUT_RECORD* records, DWORD count) {
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputW(handle_, records, count, &written));
    ASSERT_EQ(written, count);
  }

  HANDLE handle_;
};

// Asks keyWaiting before each waitKey, so it does not block on an empty queue and the optional it
// unwraps should hold a key.
std::vector<KeyPress> keysWaiting(ConsoleKeyboard& keyboard) {
  std::vector<KeyPress> keys;
  while (keyboard.keyWaiting()) keys.push_back(*keyboard.waitKey());
  return keys;
}

TEST(ConsoleKeyboard, TakesTheConsolesKeyRecords) {
  SKIP_WITHOUT_CONSOLE();
  ConsoleInput input;
  ConsoleControl control;
  ConsoleKeyboard keyboard(input.handle(), control);
  int resizes = 0;
  keyboard.onResize = [&resizes] { ++resizes; };
  EXPECT_FALSE(keyboard.keyWaiting());
  input.key(VK_SHIFT, 0x2A, 0, SHIFT_PRESSED);
  input.key('A', 0x1E, L'A', SHIFT_PRESSED);
  input.resize(100, 40);
  input.key(VK_LEFT, 0x4B, 0, 0, 3);  // held down: three presses in one record
  input.key(0, 0, 0x00E4);
  // Shift alone gives no key and the resize goes to onResize. The numbers are the scan codes in
  // decimal: 0x1E is 30 and 0x4B is 75. The last key, U+00E4, arrives as its code page 437 byte,
  // 0x84.
  const std::vector<KeyPress> expected = {{'A', 30}, {0, 75}, {0, 75}, {0, 75}, {0x84, 0}};
  EXPECT_EQ(keysWaiting(keyboard), expected);
  EXPECT_EQ(resizes, 1);
}

TEST(ConsoleKeyboard, CtrlCAndCtrlBreakEventsAreKeysWhileItReads) {
  SKIP_WITHOUT_CONSOLE();
  ConsoleInput input;
  ConsoleControl control;
  ConsoleKeyboard keyboard(input.handle(), control);
  std::thread system([&control] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    control.handle(CTRL_C_EVENT);
    control.handle(CTRL_C_EVENT);  // passed on twice
  });
  EXPECT_EQ(keyboard.waitKey(), (KeyPress{3, 46}));
  // Joined first, so both Ctrl-C events have been handled before the rest is read.
  system.join();
  control.handle(CTRL_BREAK_EVENT);
  // Just the {0, 0} of Ctrl-Break is expected, so the second Ctrl-C must not remain as a key of
  // its own.
  EXPECT_EQ(keysWaiting(keyboard), (std::vector<KeyPress>{{0, 0}}));
  EXPECT_EQ(control.pendingStop(), 0);
}

TEST(ConsoleKeyboard, AStopRequestEndsTheWait) {
  SKIP_WITHOUT_CONSOLE();
  ConsoleInput input;
  ConsoleControl control;
  ConsoleKeyboard keyboard(input.handle(), control);
  std::thread system([&control] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    control.setCloseGraceMs(0);
    control.handle(CTRL_CLOSE_EVENT);
  });
  const auto start = Clock::now();
  EXPECT_EQ(keyboard.waitKey(), std::nullopt);
  const auto waited = Clock::now() - start;
  system.join();
  // The clock starts after the thread does, so the measured wait may fall a little short of 200
  // ms; the bound of 150 leaves room for that.
  EXPECT_GE(waited, std::chrono::milliseconds(150));
  EXPECT_LT(waited, std::chrono::seconds(5));
  EXPECT_EQ(control.pendingStop(), platform::stopsignal::hangUp);
}

TEST(ConsoleKeyboard, AwaitsAKeyForATimeWithoutTakingIt) {
  SKIP_WITHOUT_CONSOLE();
  ConsoleInput input;
  ConsoleControl control;
  ConsoleKeyboard keyboard(input.handle(), control);
  auto start = Clock::now();
  keyboard.awaitKey(300);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250));
  std::thread typist([&input] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    input.key('X', 0x2D, L'x');
  });
  start = Clock::now();
  keyboard.awaitKey(10'000);
  // Far below the 10 seconds allowed, which shows that the key ended the wait and not the time
  // limit.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  typist.join();
  EXPECT_EQ(keysWaiting(keyboard), (std::vector<KeyPress>{{'x', 45}}));
}

TEST(ConsoleKeyboard, FlushDiscardsWhatWasTypedAhead) {
  SKIP_WITHOUT_CONSOLE();
  ConsoleInput input;
  ConsoleControl control;
  ConsoleKeyboard keyboard(input.handle(), control);
  input.key('A', 0x1E, L'a');
  control.handle(CTRL_BREAK_EVENT);
  ASSERT_TRUE(keyboard.keyWaiting());
  // Written after keyWaiting has looked, so flush() has to drop what came before that check, the
  // Ctrl-Break event and this later key alike.
  input.key('B', 0x30, L'b');
  keyboard.flush();
  EXPECT_FALSE(keyboard.keyWaiting());
}

TEST(ConsoleKeyboard, TakesTheInputRawAndPutsItsModeBack) {
  SKIP_WITHOUT_CONSOLE();
  ConsoleInput input;
  const DWORD found = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                      ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE;
  ASSERT_TRUE(SetConsoleMode(input.handle(), found));
  // Read back from the console rather than taken from found, so the last check compares two modes
  // as the console reports them.
  const DWORD before = input.mode();
  {
    ConsoleControl control;
    ConsoleKeyboard keyboard(input.handle(), control);
    const DWORD raw = input.mode();
    EXPECT_EQ(raw & (ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0u);
    EXPECT_NE(raw & ENABLE_WINDOW_INPUT, 0u);
    // Ctrl-C handling comes back at the end of the program; the rest stays raw.
    keyboard.restoreBreakChecking();
    EXPECT_NE(input.mode() & ENABLE_PROCESSED_INPUT, 0u);
    EXPECT_EQ(input.mode() & ENABLE_LINE_INPUT, 0u);
    control.handle(CTRL_C_EVENT);
    // After restoreBreakChecking, Ctrl-C is no longer a key but a request to stop.
    EXPECT_FALSE(keyboard.keyWaiting());
    EXPECT_EQ(control.pendingStop(), platform::stopsignal::interrupt);
  }
  // The keyboard is gone by now, and its end must have put back the whole mode, line input and
  // echo included.
  EXPECT_EQ(input.mode(), before);
}

TEST(ConsoleKeyboard, WithoutAConsoleThereIsNoKeyboard) {
  ConsoleControl control;
  ConsoleKeyboard keyboard(nullptr, control);
  EXPECT_FALSE(keyboard.keyWaiting());
  // An empty result at once: with no input to read, a wait for a key would not end.
  EXPECT_EQ(keyboard.waitKey(), std::nullopt);
  const auto start = Clock::now();
  keyboard.awaitKey(100);  // waits all the same, so a polling loop does not spin
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(80));
  // Ctrl-C then stops the program.
  control.handle(CTRL_C_EVENT);
  EXPECT_EQ(control.pendingStop(), platform::stopsignal::interrupt);
}

}  // namespace
