#include "platform/linux/signal_stops.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>

namespace {

bool readable(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, 0) == 1;
}

// Each stop signal becomes the pending stop request and wakes a wait. A broken pipe is one of
// them: the program must end rather than go on writing for a reader that has gone.
TEST(SignalStops, StopSignalsBecomeThePendingStopAndWakeWaits) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(signal);
    platform::SignalStops stops;
    EXPECT_EQ(stops.pendingStop(), 0);
    EXPECT_FALSE(readable(stops.wakeFd()));
    std::raise(signal);
    EXPECT_EQ(stops.pendingStop(), signal);
    EXPECT_TRUE(readable(stops.wakeFd()));
  }
}

// A stop signal the caller ignored (nohup, trap '' INT) stays ignored; SIGXFSZ is ignored while
// the stops are in force, so that a write over the file-size limit fails instead of killing the
// program. Both come back as they were.
TEST(SignalStops, InheritedIgnoredSignalsStayIgnoredAndTheFileSizeSignalIsIgnored) {
  const auto disposition = [](int signal) {
    struct sigaction now = {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler;
  };
  ASSERT_EQ(disposition(SIGXFSZ), SIG_DFL);
  std::signal(SIGHUP, SIG_IGN);
  {
    platform::SignalStops stops;
    EXPECT_EQ(disposition(SIGHUP), SIG_IGN);
    EXPECT_EQ(disposition(SIGXFSZ), SIG_IGN);
    EXPECT_NE(disposition(SIGTERM), SIG_IGN);
    std::raise(SIGHUP);
    EXPECT_EQ(stops.pendingStop(), 0);
    EXPECT_FALSE(readable(stops.wakeFd()));
  }
  EXPECT_EQ(disposition(SIGHUP), SIG_IGN);
  EXPECT_EQ(disposition(SIGXFSZ), SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
}

TEST(SignalStops, TheFirstStopSignalIsKept) {
  platform::SignalStops stops;
  std::raise(SIGPIPE);
  std::raise(SIGTERM);
  EXPECT_EQ(stops.pendingStop(), SIGPIPE);
}

}  // namespace
