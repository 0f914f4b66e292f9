#pragma once

#include "platform/interrupts.h"

namespace platform {

// Stop requests raised by the test itself.
class ManualInterrupts : public Interrupts {
 public:
  void request(int signal) { pending_ = signal; }
  int pendingStop() const override { return pending_; }

 private:
  int pending_ = 0;
};

}  // namespace platform
