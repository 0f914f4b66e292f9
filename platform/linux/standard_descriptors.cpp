#include "platform/linux/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/real_host.h"

namespace platform {

namespace {

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Opens something on the lowest free descriptor, which is `fd` when every one below is open.
void fill(int fd) {
  int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  if (opened < 0 && fd == 0) {
    int ends[2] = {-1, -1};
    if (::pipe(ends) == 0) {
      ::close(ends[1]);
      opened = ends[0];
    }
  }
  if (opened < 0) opened = ::open("/", O_RDONLY | O_DIRECTORY);
  if (opened >= 0 && opened != fd) {
    ::dup2(opened, fd);
    ::close(opened);
  }
}

}  // namespace

void openStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (!isOpen(fd)) fill(fd);
  }
}

void prepareStandardStreams() { openStandardDescriptors(); }

}  // namespace platform
