/*
 * Gives the fixed time when one is set, else the system's time as local time.
 */
#include "platform/web/web_clock.h"

#include <ctime>

namespace platform {

TimeOfDay WebClock::now() {
  if (fixed_) return *fixed_;
  std::timespec now{};
  std::timespec_get(&now, TIME_UTC);
  std::tm local{};
  ::localtime_r(&now.tv_sec, &local);
  // A leap second counts as 59; nanoseconds become hundredths, 0 to 99.
  return {local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
          static_cast<int>(now.tv_nsec / 10'000'000)};
}

}  // namespace platform
