#pragma once

#include "platform/clock.h"

namespace platform {

// The local time of day of the Windows host (GetLocalTime), with hundredths.
class WindowsClock : public Clock {
 public:
  TimeOfDay now() override;
};

}  // namespace platform
