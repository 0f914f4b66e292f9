#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

#include "platform/linux/wake_descriptor.h"

namespace platform {

// The one way the Linux host writes bytes to a descriptor: through short writes and
// interruptions; where the descriptor takes nothing now (EAGAIN), waiting until it does or a
// stop request comes; once one has come, giving the reader a grace and then giving the rest
// up, so that a reader that stopped reading (a pipe's, a FIFO's, a stopped terminal's) never
// holds up the end. Async-signal-safe (write and poll only), so that the terminal's emergency
// writes in signal handlers use it too.

// How long a reader that takes nothing may hold up the end once a stop request has come; what
// it has not taken by then is dropped. A twentieth of a second: a reader that is reading at
// all takes the program's text within it.
inline constexpr int kReaderGraceMs = 50;
// The terminal's, longer: its last bytes put its modes back (a terminal left in raw mode
// without its cursor is unusable), and a terminal far away answers slowly.
inline constexpr int kTerminalGraceMs = 200;

// What differs between the writers.
struct WriteRule {
  // See kReaderGraceMs.
  int graceMs = kReaderGraceMs;
  // Whether a stop request has come already (the emergency writes of a signal handler): the
  // grace applies from the start.
  bool stopping = false;
  // Whether a write that a signal interrupted is given up once a stop request has come. A
  // descriptor that could not be had without waits (standard output to a blocking pipe)
  // waits for its reader inside write() itself, and only the stop signal's interruption lets
  // the program go; a descriptor that never waits there is written on.
  bool giveUpWhenInterrupted = false;
  // Whether a descriptor that takes nothing now is waited for at all; without, the write ends
  // there and says how much it stored.
  bool wait = true;
  // The errno reported for a write that stored nothing without saying why (a return of 0).
  int storedNothing = EIO;
};

struct WriteOutcome {
  std::size_t written = 0;
  int error = 0;        // the errno of the refusal; 0 when there was none
  bool gaveUp = false;  // the rest was given up after a stop request
  bool full = false;    // the descriptor took nothing more now, and the rule does not wait
};

// The system's write(2), or a stand-in with its contract (tests).
using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);

// Writes `bytes` to `fd` by `rule`, with `wake` (none: no stop request ever comes) cutting its
// waits short.
WriteOutcome writeDescriptor(int fd, std::string_view bytes, WakeDescriptor wake,
                             const WriteRule& rule, WriteCall write = ::write);

}  // namespace platform
