/*
 * Waits with poll on a descriptor together with the one that signals a stop request; nothing here
 * reads from the latter, so looking at a request does not use it up.
 */
#include "platform/linux/wake_descriptor.h"

#include <poll.h>

#include <cerrno>

namespace platform {

bool WakeDescriptor::raised() const {
  if (fd_ < 0) return false;
  pollfd ready{fd_, POLLIN, 0};
  return ::poll(&ready, 1, 0) == 1;
}

WakeDescriptor::Waited WakeDescriptor::waitFor(int fd, short events, int timeoutMs,
                                               bool watch) const {
  pollfd fds[2] = {{fd, events, 0}, {fd_, POLLIN, 0}};
  const nfds_t watched = watch && fd_ >= 0 ? 2 : 1;
  const int ready = ::poll(fds, watched, timeoutMs);
  if (ready < 0) return errno == EINTR ? Waited::interrupted : Waited::failed;
  if (ready == 0) return Waited::timedOut;
  // Looked at first, so a stop request wins when both descriptors are ready.
  if (watched == 2 && (fds[1].revents & POLLIN) != 0) return Waited::woken;
  return Waited::ready;
}

void WakeDescriptor::pause(int timeoutMs) const {
  pollfd wake{fd_, POLLIN, 0};
  ::poll(&wake, fd_ >= 0 ? 1 : 0, timeoutMs);
}

}  // namespace platform
