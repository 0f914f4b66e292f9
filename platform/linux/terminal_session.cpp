#include "platform/linux/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <exception>

#include "platform/linux/descriptor_writer.h"
#include "platform/terminal/key_decoder.h"

namespace platform {

namespace {

constexpr int kJobSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kJobCount = sizeof kJobSignals / sizeof kJobSignals[0];
constexpr std::size_t kFatalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

// What the signal handlers need, kept where they can reach it.
struct State {
  int inputFd = -1;
  int outputFd = -1;
  termios original{};
  termios raw{};
  volatile std::sig_atomic_t rawWanted = 0;
  volatile std::sig_atomic_t putBack = 0;  // the terminal has been put back for good
  char restoreBytes[256] = {};
  volatile std::size_t restoreLength = 0;
  char takeOverBytes[128] = {};
  volatile std::size_t takeOverLength = 0;
  volatile std::sig_atomic_t redraw = 0;
  volatile std::sig_atomic_t resize = 0;
  int pipe[2] = {-1, -1};
  struct sigaction previousJob[kJobCount] = {};
  struct sigaction previousFatal[kFatalCount] = {};
  std::terminate_handler previousTerminate = nullptr;
  bool installed = false;
};
State g;

// The emergency writes of the signal handlers: a terminal that takes nothing is given the
// terminal's grace at once, as if a stop request had come. Async-signal-safe.
constexpr WriteRule kEmergencyRule{.graceMs = kTerminalGraceMs, .stopping = true};
// The terminal's own writes: a terminal that takes nothing holds up the end for
// kTerminalGraceMs once a stop request has come.
constexpr WriteRule kTerminalRule{.graceMs = kTerminalGraceMs};
// writeSome(): what the terminal takes now, without a wait.
constexpr WriteRule kWithoutWaitRule{.wait = false};

void writeRaw(const char* data, std::size_t size) {
  if (g.outputFd < 0) return;
  writeDescriptor(g.outputFd, {data, size}, {}, kEmergencyRule);
}

void wake() {
  if (g.pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g.pipe[1], &byte, 1);
  }
}

// The terminal's modes back as found (async-signal-safe).
void putTerminalBack() {
  writeRaw(g.restoreBytes, g.restoreLength);
  if (g.rawWanted != 0) ::tcsetattr(g.inputFd, TCSANOW, &g.original);
}

void emergency() {
  if (g.putBack != 0) return;
  g.putBack = 1;
  putTerminalBack();
  g.rawWanted = 0;
}

extern "C" void onFatalSignal(int signal) {
  emergency();
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  ::raise(signal);  // delivered with the default action once this handler returns
}

void onTerminate() {
  emergency();
  if (g.previousTerminate != nullptr) g.previousTerminate();
  std::abort();
}

extern "C" void onJobSignal(int signal);

void installJobHandler(int signal) {
  struct sigaction action = {};
  action.sa_handler = onJobSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}

extern "C" void onJobSignal(int signal) {
  const int savedErrno = errno;
  if (signal == SIGWINCH) {
    g.resize = 1;
    wake();
  } else if (signal == SIGTSTP) {
    if (g.putBack == 0) putTerminalBack();
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTSTP, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(SIGTSTP);  // stops here until SIGCONT
    installJobHandler(SIGTSTP);
  } else if (signal == SIGCONT && g.putBack == 0) {
    if (g.rawWanted != 0 && ::tcgetpgrp(g.inputFd) == ::getpgrp()) {
      ::tcsetattr(g.inputFd, TCSANOW, &g.raw);
    }
    writeRaw(g.takeOverBytes, g.takeOverLength);
    g.redraw = 1;
    g.resize = 1;
    wake();
  }
  errno = savedErrno;
}

bool sameTerminal(int a, int b) {
  struct stat sa = {};
  struct stat sb = {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

void drainPipe() {
  char bytes[64];
  while (g.pipe[0] >= 0 && ::read(g.pipe[0], bytes, sizeof bytes) > 0) {
  }
}

}  // namespace

TerminalSession::TerminalSession(int inputFd, int outputFd, WakeDescriptor wake) : wake_(wake) {
  g = State{};
  if (::pipe2(g.pipe, O_CLOEXEC | O_NONBLOCK) != 0) g.pipe[0] = g.pipe[1] = -1;

  if (outputFd >= 0) {
    // A file description of our own: O_NONBLOCK on it does not reach the shell's.
    const char* name = ::ttyname(outputFd);
    const int fd =
        name == nullptr ? -1 : ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && sameTerminal(fd, outputFd)) {
      outputFd_ = fd;
      ownOutputFd_ = true;
    } else {
      if (fd >= 0) ::close(fd);
      outputFd_ = outputFd;
    }
    g.outputFd = outputFd_;
  }
  if (inputFd >= 0 && ::tcgetattr(inputFd, &g.original) == 0) {
    inputFd_ = inputFd;
    g.inputFd = inputFd;
    g.raw = g.original;
    g.raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    g.raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
    g.raw.c_cc[VMIN] = 1;
    g.raw.c_cc[VTIME] = 0;
    if (::tcsetattr(inputFd, TCSADRAIN, &g.raw) == 0) g.rawWanted = 1;
  }

  for (std::size_t i = 0; i < kJobCount; ++i) {
    ::sigaction(kJobSignals[i], nullptr, &g.previousJob[i]);
    // A job-control signal the shell told us to ignore stays ignored.
    if (g.previousJob[i].sa_handler != SIG_IGN) installJobHandler(kJobSignals[i]);
  }
  for (std::size_t i = 0; i < kFatalCount; ++i) {
    struct sigaction action = {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(kFatalSignals[i], &action, &g.previousFatal[i]);
  }
  g.previousTerminate = std::set_terminate(onTerminate);
  g.installed = true;
}

TerminalSession::~TerminalSession() {
  // Not ended through end(): put the modes back as far as they were changed.
  if (!ended_ && g.putBack == 0) writeRaw(g.restoreBytes, g.restoreLength);
  restore();
  if (ownOutputFd_) ::close(outputFd_);
  g.outputFd = -1;
  for (int& fd : g.pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

int TerminalSession::refreshFd() const { return g.pipe[0]; }

void TerminalSession::windowSize(int& rows, int& columns) const {
  rows = 0;
  columns = 0;
  winsize size = {};
  if (outputFd_ >= 0 && ::ioctl(outputFd_, TIOCGWINSZ, &size) == 0) {
    rows = size.ws_row;
    columns = size.ws_col;
  }
}

void TerminalSession::writeSome(std::string& bytes) {
  if (outputFd_ < 0 || outputBroken_) {
    bytes.clear();
    return;
  }
  const WriteOutcome outcome = writeDescriptor(outputFd_, bytes, wake_, kWithoutWaitRule);
  if (outcome.error != 0) {
    outputBroken_ = true;
    bytes.clear();
    return;
  }
  bytes.erase(0, outcome.written);
}

bool TerminalSession::writeAll(std::string_view bytes) {
  if (outputFd_ < 0 || outputBroken_) return false;
  const WriteOutcome outcome = writeDescriptor(outputFd_, bytes, wake_, kTerminalRule);
  // A stopped terminal does not hold up the end, and is no broken one.
  if (outcome.error != 0) outputBroken_ = true;
  return outcome.written == bytes.size();
}

TerminalSession::Events TerminalSession::takeEvents() {
  // The pipe first: a signal that comes after it has its flag seen now or next time.
  drainPipe();
  Events events;
  events.resized = g.resize != 0;
  events.continued = g.redraw != 0;
  g.resize = 0;
  g.redraw = 0;
  return events;
}

void TerminalSession::setEmergencyBytes(std::string_view restore, std::string_view takeOver) {
  const std::size_t restoreLength = std::min(restore.size(), sizeof g.restoreBytes);
  const std::size_t takeOverLength = std::min(takeOver.size(), sizeof g.takeOverBytes);
  g.restoreLength = 0;
  std::memcpy(g.restoreBytes, restore.data(), restoreLength);
  g.restoreLength = restoreLength;
  g.takeOverLength = 0;
  std::memcpy(g.takeOverBytes, takeOver.data(), takeOverLength);
  g.takeOverLength = takeOverLength;
}

void TerminalSession::restoreBreakChecking() {
  if (g.rawWanted == 0) return;
  termios modes = g.raw;
  modes.c_lflag |= g.original.c_lflag & ISIG;
  if (::tcsetattr(inputFd_, TCSADRAIN, &modes) == 0) g.raw = modes;
}

void TerminalSession::drainReplies() {
  // Ask for the cursor position: its report comes after every reply still on its way. A
  // terminal that never answers is waited for a little while; once a stop request has come
  // (before the wait or during it), only for as long as a terminal nearby takes to answer.
  static constexpr std::string_view kRequest = "\x1b[6n";
  static constexpr std::chrono::milliseconds::rep kReplyWaitMs = 200;
  static constexpr std::chrono::milliseconds::rep kStoppingWaitMs = 20;
  if (!writeAll(kRequest)) return;
  KeyDecoder decoder;
  decoder.expectCursorReport();
  bool stopping = false;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    const auto limit = stopping ? kStoppingWaitMs : kReplyWaitMs;
    if (elapsed >= limit || decoder.cursorReportSeen()) break;
    const WakeDescriptor::Waited waited =
        wake_.waitFor(inputFd_, POLLIN, static_cast<int>(limit - elapsed), !stopping);
    if (waited == WakeDescriptor::Waited::woken) stopping = true;
    if (waited != WakeDescriptor::Waited::ready) continue;
    char bytes[256];
    const ssize_t n = ::read(inputFd_, bytes, sizeof bytes);
    if (n <= 0) break;
    decoder.feed(std::string_view(bytes, static_cast<std::size_t>(n)), elapsed);
  }
  ::tcflush(inputFd_, TCIFLUSH);
}

void TerminalSession::end(std::string_view farewell) {
  if (ended_) return;
  ended_ = true;
  if (hasOutput()) writeAll(farewell);
  g.putBack = 1;
  if (hasInput() && hasOutput() && !outputBroken_ && g.rawWanted != 0 &&
      sameTerminal(inputFd_, outputFd_)) {
    drainReplies();
  }
  restore();
}

void TerminalSession::restore() {
  if (g.rawWanted != 0) {
    g.rawWanted = 0;
    ::tcsetattr(inputFd_, TCSADRAIN, &g.original);
  }
  if (!g.installed) return;
  g.installed = false;
  for (std::size_t i = 0; i < kJobCount; ++i)
    ::sigaction(kJobSignals[i], &g.previousJob[i], nullptr);
  for (std::size_t i = 0; i < kFatalCount; ++i) {
    ::sigaction(kFatalSignals[i], &g.previousFatal[i], nullptr);
  }
  std::set_terminate(g.previousTerminate);
}

}  // namespace platform
