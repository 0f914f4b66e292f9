#pragma once

#include <csignal>

#include "platform/interrupts.h"

namespace platform {

// Turns SIGINT, SIGTERM and SIGHUP into stop requests that the program acts on at its next safe
// point. SIGPIPE (the reader of standard output, or of an output pipe, has gone) is a stop
// request too: the write that met it fails as well, and the program ends at its next safe
// point with its files closed, instead of going on writing for nobody.
// A stop signal that was ignored when the program started (nohup, trap '' INT) stays ignored.
// SIGXFSZ is ignored: a write beyond the file-size limit then fails as a full disk does, and
// the program reports it instead of dying of the signal.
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
  struct sigaction previousFileSize_ = {};
};

}  // namespace platform
