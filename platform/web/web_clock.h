#pragma once

#include <optional>

#include "platform/clock.h"

namespace platform {

// The local time of day of the browser or of Node (their time zone), or one fixed time of day
// when the page was asked for one (so that a run can be made again with the same sentences).
class WebClock : public Clock {
 public:
  explicit WebClock(std::optional<TimeOfDay> fixed = std::nullopt) : fixed_(fixed) {}
  TimeOfDay now() override;

 private:
  std::optional<TimeOfDay> fixed_;
};

}  // namespace platform
