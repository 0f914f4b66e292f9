#pragma once

namespace platform {

// The descriptor that becomes readable when a stop request arrives (SignalStops' pipe), or
// none. Every wait of the Linux host watches it beside its own descriptor, so that a stop
// request ends any wait at once; a host part is given it when it is made.
class WakeDescriptor {
 public:
  // None: nothing ever wakes a wait.
  WakeDescriptor() = default;
  explicit WakeDescriptor(int fd) : fd_(fd) {}

  int fd() const { return fd_; }

  // Whether a stop request has arrived. Never waits.
  bool raised() const;

  enum class Waited {
    ready,        // the descriptor is ready
    woken,        // a stop request has arrived (it may be ready too)
    timedOut,     // neither, within the time given
    interrupted,  // a signal cut the wait short
    failed,       // the wait itself failed (errno says why)
  };
  // Waits until `fd` is ready for `events` (POLLIN, POLLOUT), a stop request arrives or
  // `timeoutMs` has passed (-1: no limit). With `watch` false the stop request is not waited
  // for (it has come already, and the caller grants a grace).
  Waited waitFor(int fd, short events, int timeoutMs, bool watch = true) const;
  // Waits until a stop request arrives or `timeoutMs` has passed.
  void pause(int timeoutMs) const;

 private:
  int fd_ = -1;
};

}  // namespace platform
