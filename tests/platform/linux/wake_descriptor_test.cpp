#include "platform/linux/wake_descriptor.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>

#include "support/pipe.h"

namespace {

using platform::WakeDescriptor;
using testing_support::Pipe;
using Waited = WakeDescriptor::Waited;

// What a wait ends with: the descriptor, the stop request (first, where both have come), or
// the time; a stop request that is not watched does not end it.
TEST(WakeDescriptor, AWaitEndsWithTheDescriptorTheStopRequestOrTheTime) {
  struct Case {
    const char* what;
    bool data;
    bool stop;
    bool watch;
    Waited waited;
  };
  const Case cases[] = {
      {"nothing", false, false, true, Waited::timedOut},
      {"data", true, false, true, Waited::ready},
      {"a stop request", false, true, true, Waited::woken},
      {"both", true, true, true, Waited::woken},
      {"a stop request not watched", false, true, false, Waited::timedOut},
      {"data, a stop request not watched", true, true, false, Waited::ready},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pipe input;
    Pipe wake;
    if (c.data) input.put();
    if (c.stop) wake.put();
    const WakeDescriptor descriptor(wake.readEnd());
    EXPECT_EQ(descriptor.raised(), c.stop);
    EXPECT_EQ(descriptor.waitFor(input.readEnd(), POLLIN, 10, c.watch), c.waited);
  }
  // None: never raised, and a wait ends with the descriptor or the time alone.
  Pipe input;
  const WakeDescriptor none;
  EXPECT_FALSE(none.raised());
  EXPECT_EQ(none.waitFor(input.readEnd(), POLLIN, 10), Waited::timedOut);
  input.put();
  EXPECT_EQ(none.waitFor(input.readEnd(), POLLIN, 10), Waited::ready);
}

TEST(WakeDescriptor, APauseEndsAtAStopRequest) {
  Pipe wake;
  wake.put();
  const auto start = std::chrono::steady_clock::now();
  WakeDescriptor(wake.readEnd()).pause(30'000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
