#pragma once

#include <chrono>

#include "platform/frame_pacer.h"

namespace platform {

// The monotonic time a display paces its frames by (FramePacer). The host builds the real one
// and hands it to its display; tests move one by hand.
class FrameClock {
 public:
  virtual ~FrameClock() = default;
  virtual FramePacer::Clock::time_point now() = 0;
  // How far a reading may lag the time. A display lengthens the pacing interval by it, so
  // that frames never come closer than FramePacer::kInterval.
  virtual FramePacer::Clock::duration resolution() const = 0;
};

// The standard library's steady clock, fine enough to need no allowance.
class SteadyFrameClock : public FrameClock {
 public:
  FramePacer::Clock::time_point now() override { return FramePacer::Clock::now(); }
  FramePacer::Clock::duration resolution() const override { return {}; }
};

}  // namespace platform
