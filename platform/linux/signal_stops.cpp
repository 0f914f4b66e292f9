#include "platform/linux/signal_stops.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/real_host.h"

namespace platform {

namespace {

// The signal handler's state: the first stop signal, and the write end of the wake pipe.
volatile std::sig_atomic_t gPendingSignal = 0;
int gWakePipe[2] = {-1, -1};

constexpr int kLastClassicSignal = 31;

// The signals whose default action ends the process, below the real-time ones, that are not
// stop requests (see the class comment).
constexpr int kNotTaken[] = {SIGKILL, SIGSTOP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGXFSZ};
// The signals whose default action leaves the process running (ignored, or a stop of the job).
constexpr int kHarmless[] = {SIGCHLD, SIGCONT, SIGURG, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU};

bool among(int signal, const int* list, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (list[i] == signal) return true;
  }
  return false;
}

// Set while the program writes to a FIFO or socket that is a file of its own (PipeWriteOwned).
volatile std::sig_atomic_t gOwnedPipeWrite = 0;

extern "C" void onStopSignal(int signal) {
  // The broken pipe of such a write is that write's failure (EPIPE), no stop request.
  if (signal == SIGPIPE && gOwnedPipeWrite != 0) return;
  const int savedErrno = errno;
  if (gPendingSignal == 0) gPendingSignal = signal;
  if (gWakePipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gWakePipe[1], &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

bool SignalStops::isStopSignal(int signal) {
  if (signal >= SIGRTMIN && signal <= SIGRTMAX) return true;
  // Past the classic signals come the real-time ones, the first of which the C library keeps
  // for itself (SIGRTMIN is the first it leaves to programs).
  if (signal <= 0 || signal > kLastClassicSignal) return false;
  return !among(signal, kNotTaken, std::size(kNotTaken)) &&
         !among(signal, kHarmless, std::size(kHarmless));
}

bool SignalStops::endsWithExitCode(int signal) {
  return signal == SIGINT || signal == SIGTERM || signal == SIGHUP || signal == SIGPIPE;
}

SignalStops::SignalStops() {
  gPendingSignal = 0;
  if (::pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    gWakePipe[0] = gWakePipe[1] = -1;
  }
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    if (!isStopSignal(signal)) continue;
    Previous previous{signal, {}};
    if (::sigaction(signal, nullptr, &previous.action) != 0) continue;
    if (previous.action.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking call returns EINTR
    action.sa_handler = onStopSignal;
    if (::sigaction(signal, &action, nullptr) == 0) previous_.push_back(previous);
  }
  struct sigaction ignore = {};
  sigemptyset(&ignore.sa_mask);
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &previousFileSize_);
}

SignalStops::~SignalStops() {
  for (const Previous& previous : previous_)
    ::sigaction(previous.signal, &previous.action, nullptr);
  ::sigaction(SIGXFSZ, &previousFileSize_, nullptr);
  for (int& fd : gWakePipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

int SignalStops::pendingStop() const { return gPendingSignal; }

PipeWriteOwned::PipeWriteOwned() { gOwnedPipeWrite = 1; }

PipeWriteOwned::~PipeWriteOwned() { gOwnedPipeWrite = 0; }

int SignalStops::wakeFd() const { return gWakePipe[0]; }

int endRun(int exitCode, int stop) {
  // The exit code of a stop is 128 + its signal (the shell's own numbering).
  if (stop == 0 || exitCode != 128 + stop || SignalStops::endsWithExitCode(stop)) return exitCode;
  // The signal again, with its default action, unblocked; should that not end the process
  // after all, the exit code says what ended it.
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  ::sigaction(stop, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, stop);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(stop);
  return exitCode;
}

}  // namespace platform
