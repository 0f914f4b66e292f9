#pragma once

#include "platform/frame_clock.h"

namespace platform {

// A frame clock that stands still until a test moves it on.
class ManualFrameClock : public FrameClock {
 public:
  FramePacer::Clock::time_point now() override { return now_; }
  FramePacer::Clock::duration resolution() const override { return {}; }
  void advance(FramePacer::Clock::duration by) { now_ += by; }

 private:
  FramePacer::Clock::time_point now_{};
};

}  // namespace platform
