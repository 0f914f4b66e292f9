#pragma once

#include <chrono>

namespace platform {

// When a display that shows the screen as output streams makes its frames: while output
// streams, at most one frame an interval (about 60 a second), so that any amount of output
// costs the terminal a bounded number of frames; a complete frame (before a wait for a key, at
// the end) at once. Bells asked for between two frames ring once, with the next frame, so a
// bell in every line shown costs no more than the frames themselves.
//
// Pure: the host passes the time in and makes the frames itself.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kInterval = std::chrono::microseconds(16'667);

  explicit FramePacer(Clock::duration interval = kInterval) : interval_(interval) {}

  // Whether a frame is to be made at `now`: a complete one always; one while output streams
  // when no frame has been made yet or the interval since the last one has passed.
  bool frameDue(Clock::time_point now, bool complete) const;
  // A frame is made at `now`. True when it carries the bell: one was asked for since the
  // frame before.
  bool frameMade(Clock::time_point now);

  // The bell is asked for; it rings with the next frame, once however often it was asked.
  void ringBell() { bellWaiting_ = true; }
  bool bellWaiting() const { return bellWaiting_; }

 private:
  Clock::duration interval_;
  Clock::time_point last_{};
  bool made_ = false;
  bool bellWaiting_ = false;
};

}  // namespace platform
