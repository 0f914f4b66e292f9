/*
 * Reads Linux's coarse monotonic clock for frame pacing and reports its granularity, the amount by
 * which a reading may lag.
 */
#include "platform/linux/coarse_frame_clock.h"

#include <time.h>

namespace platform {

FramePacer::Clock::time_point CoarseFrameClock::now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return FramePacer::Clock::time_point(std::chrono::seconds(now.tv_sec) +
                                       std::chrono::nanoseconds(now.tv_nsec));
}

FramePacer::Clock::duration CoarseFrameClock::resolution() const {
  timespec resolution{};
  // If the query fails, ten milliseconds is reported, so the allowance for lag is never lost.
  if (::clock_getres(CLOCK_MONOTONIC_COARSE, &resolution) != 0) {
    return std::chrono::milliseconds(10);
  }
  return std::chrono::duration_cast<FramePacer::Clock::duration>(
      std::chrono::seconds(resolution.tv_sec) + std::chrono::nanoseconds(resolution.tv_nsec));
}

}  // namespace platform
