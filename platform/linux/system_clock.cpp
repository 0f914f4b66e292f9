/*
 * Reads the real-time clock once and splits it into local time with hundredths, a leap second 60
 * reported as 59.
 */
#include "platform/linux/system_clock.h"

#include <ctime>

namespace platform {

TimeOfDay SystemClock::now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  ::localtime_r(&now.tv_sec, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
          static_cast<int>(now.tv_nsec / 10'000'000)};
}

}  // namespace platform
