#pragma once

namespace platform {

// Stop requests from outside the program (SIGINT, SIGTERM, SIGHUP on the host).
class Interrupts {
 public:
  virtual ~Interrupts() = default;
  // The signal number of the first stop request not yet acted on, or 0.
  virtual int pendingStop() const = 0;
};

}  // namespace platform
