/*
 * Takes one local time reading, holding seconds to 59 and cutting 987 milliseconds to 98
 * hundredths.
 */
#include "platform/windows/windows_clock.h"

#include "platform/windows/win32.h"

namespace platform {

TimeOfDay WindowsClock::now() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return {local.wHour, local.wMinute, local.wSecond > 59 ? 59 : local.wSecond,
          local.wMilliseconds / 10};
}

}  // namespace platform
