#pragma once

#include "platform/clock.h"

namespace platform {

// A clock that always tells the same time.
class FixedClock : public Clock {
 public:
  explicit FixedClock(TimeOfDay time = {}) : time_(time) {}
  void set(TimeOfDay time) { time_ = time; }
  TimeOfDay now() override {
    ++reads_;
    return time_;
  }
  int reads() const { return reads_; }

 private:
  TimeOfDay time_;
  int reads_ = 0;
};

}  // namespace platform
