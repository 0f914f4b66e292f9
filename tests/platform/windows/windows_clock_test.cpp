#include "platform/windows/windows_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/windows/win32.h"

namespace {

int minuteOfDay(int hour, int minute) { return hour * 60 + minute; }

// The clock is the local time, not the universal one: under India's time zone (the test's
// environment sets TZ) it is five and a half hours ahead.
TEST(WindowsClock, TellsTheLocalTimeOfDay) {
  const char* zone = std::getenv("TZ");
  if (zone == nullptr || std::string(zone) != "Asia/Kolkata") {
    GTEST_SKIP() << "needs TZ=Asia/Kolkata (the test command sets it)";
  }
  platform::WindowsClock clock;
  SYSTEMTIME universal{};
  for (int attempt = 0; attempt < 3; ++attempt) {
    GetSystemTime(&universal);
    const platform::TimeOfDay local = clock.now();
    SYSTEMTIME after{};
    GetSystemTime(&after);
    if (after.wMinute != universal.wMinute) continue;  // read across a minute's end
    const int ahead = (minuteOfDay(local.hour, local.minute) -
                       minuteOfDay(universal.wHour, universal.wMinute) + 24 * 60) %
                      (24 * 60);
    EXPECT_EQ(ahead, 5 * 60 + 30);
    EXPECT_GE(local.second, universal.wSecond > 59 ? 59 : universal.wSecond);
    EXPECT_LE(local.second, after.wSecond > 59 ? 59 : after.wSecond);
    EXPECT_GE(local.hundredth, 0);
    EXPECT_LE(local.hundredth, 99);
    return;
  }
  FAIL() << "the minute kept changing";
}

}  // namespace
