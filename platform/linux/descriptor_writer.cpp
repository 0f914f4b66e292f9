/*
 * Repeats write() until every byte is stored or a refusal, a stop or a full descriptor ends the
 * loop; `written` counts what was stored either way.
 */
#include "platform/linux/descriptor_writer.h"

#include <poll.h>

namespace platform {

WriteOutcome writeDescriptor(int fd, std::string_view bytes, WakeDescriptor wake,
                             const WriteRule& rule, WriteCall write) {
  WriteOutcome outcome;
  bool stopping = rule.stopping;
  while (outcome.written < bytes.size()) {
    // After a short write of 4 out of 10 bytes, the next call gets offset 4 and size 6.
    const ssize_t n = write(fd, bytes.data() + outcome.written, bytes.size() - outcome.written);
    if (n > 0) {
      outcome.written += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) {
      outcome.error = rule.storedNothing;
      break;
    }
    // Saved before later calls can overwrite errno.
    const int error = errno;
    if (error == EINTR) {
      if (rule.giveUpWhenInterrupted && (stopping || wake.raised())) {
        outcome.gaveUp = true;
        break;
      }
      continue;
    }
    if (error != EAGAIN) {
      outcome.error = error;
      break;
    }
    if (!rule.wait) {
      outcome.full = true;
      break;
    }
    // Room, or a stop request; once one has come, room within the grace.
    const WakeDescriptor::Waited waited =
        wake.waitFor(fd, POLLOUT, stopping ? rule.graceMs : -1, !stopping);
    // Being woken only starts the grace: write() is tried again, and each later wait gets the full
    // graceMs, so progress renews it.
    if (waited == WakeDescriptor::Waited::woken) stopping = true;
    if (waited == WakeDescriptor::Waited::timedOut && stopping) {
      outcome.gaveUp = true;
      break;
    }
  }
  return outcome;
}

}  // namespace platform
