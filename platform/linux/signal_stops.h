#pragma once

#include <csignal>

#include "platform/interrupts.h"

namespace platform {

// Turns SIGINT, SIGTERM and SIGHUP into stop requests that the program acts on at its next safe
// point, and ignores SIGPIPE (a closed standard output shows up as a failed write instead).
// Waits for input poll wakeFd() beside their own descriptor, so a signal ends a wait at once.
// One instance at a time; the previous dispositions come back when it is destroyed.
class SignalStops : public Interrupts {
 public:
  SignalStops();
  ~SignalStops() override;
  SignalStops(const SignalStops&) = delete;
  SignalStops& operator=(const SignalStops&) = delete;

  int pendingStop() const override;
  // Readable once a stop request has arrived.
  int wakeFd() const;

 private:
  struct sigaction previous_[4] = {};
};

}  // namespace platform
