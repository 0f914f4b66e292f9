#pragma once

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace testing_support {

// Whether this system lacks openat2 (ENOSYS): a kernel before 5.6, or a user-mode emulator that
// does not pass it on (qemu-user, under which the cross builds' tests run). The file system then
// walks every name itself even where the kernel's lookup was asked for.
inline bool openat2Missing() {
  static const bool missing = [] {
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, ".", &how, sizeof how);
    if (fd >= 0) ::close(static_cast<int>(fd));
    return fd < 0 && errno == ENOSYS;
  }();
  return missing;
}

}  // namespace testing_support
