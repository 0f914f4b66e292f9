#pragma once

#include "platform/frame_clock.h"

namespace platform {

// The frame clock at a terminal. Every line shown asks it, so it is the coarse monotonic
// clock, a read of memory where the fine one reads the processor's counter; it lags the fine
// clock by up to its resolution.
class CoarseFrameClock : public FrameClock {
 public:
  FramePacer::Clock::time_point now() override;
  FramePacer::Clock::duration resolution() const override;
};

}  // namespace platform
