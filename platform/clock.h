#pragma once

namespace platform {

struct TimeOfDay {
  int hour = 0;       // 0-23
  int minute = 0;     // 0-59
  int second = 0;     // 0-59
  int hundredth = 0;  // 0-99
};

// The local time of day, read in one call.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimeOfDay now() = 0;
};

}  // namespace platform
