#include "platform/frame_pacer.h"

#include <gtest/gtest.h>

namespace {

using platform::FramePacer;
using namespace std::chrono_literals;

// A display's day: frames asked for while output streams and before a key wait, bells among
// them. Each step says whether a frame is made and whether it carries the bell.
TEST(FramePacer, StreamingFramesAtMostOneAnIntervalCompleteOnesAtOnceOneBellAFrame) {
  enum class Ask { streaming, complete, bell };
  const struct {
    int atMs;
    Ask ask;
    bool made;  // a frame is made (for a bell: nothing is made)
    bool bell;  // the frame made carries the bell
  } steps[] = {
      {0, Ask::streaming, true, false},    // the first frame at once
      {5, Ask::streaming, false, false},   // within the interval: waits
      {16, Ask::streaming, false, false},  // still just within it
      {17, Ask::streaming, true, false},   // past it
      {18, Ask::bell, false, false},
      {19, Ask::bell, false, false},
      {20, Ask::bell, false, false},
      {21, Ask::streaming, false, false},  // three bells wait for the frame
      {34, Ask::streaming, true, true},    // and ring once with it
      {35, Ask::streaming, false, false},
      {36, Ask::complete, true, false},  // a complete frame never waits
      {37, Ask::bell, false, false},
      {38, Ask::complete, true, true},     // and takes the bell waiting
      {39, Ask::complete, true, false},    // which then has rung
      {50, Ask::streaming, false, false},  // the interval counts from the complete frame
      {56, Ask::streaming, true, false},
  };
  FramePacer pacer;
  const FramePacer::Clock::time_point start{};
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << "at " << step.atMs << " ms");
    const auto now = start + std::chrono::milliseconds(step.atMs);
    if (step.ask == Ask::bell) {
      pacer.ringBell();
      EXPECT_TRUE(pacer.bellWaiting());
      continue;
    }
    const bool due = pacer.frameDue(now, step.ask == Ask::complete);
    EXPECT_EQ(due, step.made);
    if (due) {
      EXPECT_EQ(pacer.frameMade(now), step.bell);
    }
  }
}

TEST(FramePacer, IntervalIsTheHostsChoice) {
  FramePacer pacer(100ms);
  const FramePacer::Clock::time_point start{};
  pacer.frameMade(start);
  EXPECT_FALSE(pacer.frameDue(start + 99ms, false));
  EXPECT_TRUE(pacer.frameDue(start + 100ms, false));
  EXPECT_EQ(FramePacer::kInterval, std::chrono::microseconds(16'667));  // 60 a second
}

}  // namespace
