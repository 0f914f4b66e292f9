#include "platform/linux/signal_stops.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// The signal handler's state: the first stop signal, and the write end of the wake pipe.
volatile std::sig_atomic_t gPendingSignal = 0;
int gWakePipe[2] = {-1, -1};

constexpr int kSignals[4] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void onStopSignal(int signal) {
  const int savedErrno = errno;
  if (gPendingSignal == 0) gPendingSignal = signal;
  if (gWakePipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gWakePipe[1], &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

SignalStops::SignalStops() {
  gPendingSignal = 0;
  if (::pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    gWakePipe[0] = gWakePipe[1] = -1;
  }
  for (int i = 0; i < 4; ++i) {
    ::sigaction(kSignals[i], nullptr, &previous_[i]);
    if (previous_[i].sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking call returns EINTR
    action.sa_handler = onStopSignal;
    ::sigaction(kSignals[i], &action, nullptr);
  }
  struct sigaction ignore = {};
  sigemptyset(&ignore.sa_mask);
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &previousFileSize_);
}

SignalStops::~SignalStops() {
  for (int i = 0; i < 4; ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
  ::sigaction(SIGXFSZ, &previousFileSize_, nullptr);
  for (int& fd : gWakePipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

int SignalStops::pendingStop() const { return gPendingSignal; }

int SignalStops::wakeFd() const { return gWakePipe[0]; }

}  // namespace platform
