/*
 * Spaces streamed frames by the time since the last one and lets one frame take the waiting bell.
 */
#include "platform/frame_pacer.h"

namespace platform {

bool FramePacer::frameDue(Clock::time_point now, bool complete) const {
  return complete || !made_ || now - last_ >= interval_;
}

bool FramePacer::frameMade(Clock::time_point now) {
  made_ = true;
  last_ = now;
  const bool bell = bellWaiting_;
  bellWaiting_ = false;
  return bell;
}

}  // namespace platform
