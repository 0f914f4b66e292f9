#include "platform/windows/console_control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/printers.h"

namespace {

using platform::ConsoleControl;
using platform::KeyPress;

bool signalled(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

// Wine delivers only Ctrl-C to the handler (twice within a millisecond under a process that
// passes the signal on); the other events are tested by calling the handler itself.
TEST(ConsoleControl, CtrlCAndCtrlBreakAreKeysWhileTheKeyboardReads) {
  ConsoleControl control;
  control.setBreakKeys(true);
  EXPECT_FALSE(signalled(control.breakKeyEvent()));
  EXPECT_TRUE(control.handle(CTRL_C_EVENT));
  EXPECT_TRUE(control.handle(CTRL_C_EVENT));  // the same press, passed on once more
  EXPECT_TRUE(control.handle(CTRL_BREAK_EVENT));
  EXPECT_TRUE(signalled(control.breakKeyEvent()));
  EXPECT_EQ(control.takeBreakKey(), (KeyPress{3, 46}));
  EXPECT_EQ(control.takeBreakKey(), (KeyPress{0, 0}));
  EXPECT_EQ(control.takeBreakKey(), std::nullopt);
  EXPECT_FALSE(signalled(control.breakKeyEvent()));
  EXPECT_EQ(control.pendingStop(), 0);
  EXPECT_FALSE(signalled(control.wakeEvent()));

  // A press after the moment has passed is a key of its own.
  std::this_thread::sleep_for(std::chrono::milliseconds(ConsoleControl::kRepeatMs + 50));
  control.handle(CTRL_C_EVENT);
  EXPECT_EQ(control.takeBreakKey(), (KeyPress{3, 46}));
}

TEST(ConsoleControl, CtrlCIsAStopRequestWithoutAKeyboard) {
  ConsoleControl control;
  EXPECT_TRUE(control.handle(CTRL_C_EVENT));
  EXPECT_EQ(control.pendingStop(), platform::stopsignal::interrupt);
  EXPECT_TRUE(signalled(control.wakeEvent()));
  EXPECT_EQ(control.takeBreakKey(), std::nullopt);
}

TEST(ConsoleControl, ClosingLogoffAndShutdownAreStopRequests) {
  struct Case {
    DWORD event;
    int stop;
  };
  const Case cases[] = {
      {CTRL_CLOSE_EVENT, platform::stopsignal::hangUp},
      {CTRL_LOGOFF_EVENT, platform::stopsignal::hangUp},
      {CTRL_SHUTDOWN_EVENT, platform::stopsignal::terminate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    ConsoleControl control;
    control.setBreakKeys(true);
    control.setCloseGraceMs(300);
    // The handler holds the closing console while the program ends: the stop request is
    // there at once, the handler returns only after the grace time.
    const auto start = std::chrono::steady_clock::now();
    std::thread system([&] { EXPECT_TRUE(control.handle(c.event)); });
    const HANDLE wake = control.wakeEvent();
    EXPECT_EQ(WaitForSingleObject(wake, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(control.pendingStop(), c.stop);
    system.join();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  }
}

TEST(ConsoleControl, TheFirstStopRequestIsTheOneActedOn) {
  ConsoleControl control;
  control.requestStop(platform::stopsignal::brokenPipe);
  control.setCloseGraceMs(0);
  control.handle(CTRL_CLOSE_EVENT);
  EXPECT_EQ(control.pendingStop(), platform::stopsignal::brokenPipe);
  EXPECT_FALSE(control.handle(99));  // an event it does not know goes to the next handler
}

}  // namespace
