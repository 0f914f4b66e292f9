#include "platform/linux/signal_stops.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>
#include <iostream>
#include <iterator>
#include <vector>

namespace {

bool readable(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, 0) == 1;
}

// Each signal whose default action ends the process becomes the pending stop request and wakes
// a wait. A broken pipe is one of them: the program must end rather than go on writing for a
// reader that has gone.
TEST(SignalStops, FatalSignalsBecomeThePendingStopAndWakeWaits) {
  for (int signal :
       {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM,
        SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGSYS, SIGTRAP, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX}) {
    SCOPED_TRACE(signal);
    platform::SignalStops stops;
    EXPECT_EQ(stops.pendingStop(), 0);
    EXPECT_FALSE(readable(stops.wakeFd()));
    if (std::raise(signal) != 0) {
      // Only a user-mode emulator refuses one (qemu-user keeps the highest real-time signals for
      // itself): then nobody can send it to the program either.
      std::cout << "[ note     ] signal " << signal << " cannot be sent here\n";
      continue;
    }
    EXPECT_EQ(stops.pendingStop(), signal);
    EXPECT_TRUE(readable(stops.wakeFd()));
  }
}

// The crashes keep their own handling (the program cannot go on after one), signals that do not
// end the process are left to the others who handle them, and the four documented stops end
// with their exit codes while the rest end by the signal itself.
TEST(SignalStops, CrashesAndHarmlessSignalsAreNotTaken) {
  const auto handler = [](int signal) {
    struct sigaction now = {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler;
  };
  const int notTaken[] = {SIGSEGV, SIGBUS, SIGFPE,   SIGILL,  SIGABRT, SIGCHLD,
                          SIGCONT, SIGURG, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU};
  std::vector<void (*)(int)> before;
  for (int signal : notTaken) before.push_back(handler(signal));
  platform::SignalStops stops;
  for (std::size_t i = 0; i < std::size(notTaken); ++i) {
    SCOPED_TRACE(notTaken[i]);
    EXPECT_EQ(handler(notTaken[i]), before[i]);  // the sanitizers may have one of their own
    EXPECT_FALSE(platform::SignalStops::isStopSignal(notTaken[i]));
  }
  EXPECT_EQ(handler(SIGXFSZ), SIG_IGN);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    EXPECT_TRUE(platform::SignalStops::endsWithExitCode(signal)) << signal;
  }
  for (int signal : {SIGQUIT, SIGUSR1, SIGALRM, SIGRTMIN}) {
    EXPECT_FALSE(platform::SignalStops::endsWithExitCode(signal)) << signal;
    EXPECT_NE(handler(signal), SIG_DFL) << signal;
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

// A broken pipe met by a write to a FIFO the program writes as a file is that file's failure:
// while such a write is made, SIGPIPE is no stop request; before and after it, it is.
TEST(SignalStops, ABrokenPipeOfAnOwnedWriteIsNoStop) {
  platform::SignalStops stops;
  {
    const platform::PipeWriteOwned owned;
    std::raise(SIGPIPE);
    EXPECT_EQ(stops.pendingStop(), 0);
    EXPECT_FALSE(readable(stops.wakeFd()));
  }
  std::raise(SIGPIPE);
  EXPECT_EQ(stops.pendingStop(), SIGPIPE);
}

TEST(SignalStops, TheFirstStopSignalIsKept) {
  platform::SignalStops stops;
  std::raise(SIGPIPE);
  std::raise(SIGTERM);
  EXPECT_EQ(stops.pendingStop(), SIGPIPE);
}

}  // namespace
