#include "platform/linux/wake_descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>

namespace {

using platform::WakeDescriptor;
using Waited = WakeDescriptor::Waited;

struct Pipe {
  int ends[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0); }
  ~Pipe() {
    ::close(ends[0]);
    ::close(ends[1]);
  }
  void put() const { ASSERT_EQ(::write(ends[1], "x", 1), 1); }
};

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
    const WakeDescriptor descriptor(wake.ends[0]);
    EXPECT_EQ(descriptor.raised(), c.stop);
    EXPECT_EQ(descriptor.waitFor(input.ends[0], POLLIN, 10, c.watch), c.waited);
  }
  // None: never raised, and a wait ends with the descriptor or the time alone.
  Pipe input;
  const WakeDescriptor none;
  EXPECT_FALSE(none.raised());
  EXPECT_EQ(none.waitFor(input.ends[0], POLLIN, 10), Waited::timedOut);
  input.put();
  EXPECT_EQ(none.waitFor(input.ends[0], POLLIN, 10), Waited::ready);
}

TEST(WakeDescriptor, APauseEndsAtAStopRequest) {
  Pipe wake;
  wake.put();
  const auto start = std::chrono::steady_clock::now();
  WakeDescriptor(wake.ends[0]).pause(30'000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
