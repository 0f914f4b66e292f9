#pragma once

#include "platform/clock.h"

namespace platform {

// The host's local time of day.
class SystemClock : public Clock {
 public:
  TimeOfDay now() override;
};

}  // namespace platform
