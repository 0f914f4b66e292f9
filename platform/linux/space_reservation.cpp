#include "platform/linux/space_reservation.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace platform {

namespace {

// The unit of the file service's writes: the file-size limit is honoured in whole units.
constexpr off_t kUnit = 512;
constexpr off_t kNoCap = std::numeric_limits<off_t>::max();

}  // namespace

std::optional<SpaceReservation> SpaceReservation::start(int fd, off_t position,
                                                        const Settings& settings) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (position < 0 || settings.stepBytes <= 0) return std::nullopt;
  off_t cap = kNoCap;
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const auto most = static_cast<off_t>(
        std::min<rlim_t>(limit.rlim_cur, static_cast<rlim_t>(std::numeric_limits<off_t>::max())));
    cap = most > position ? position + (most - position) / kUnit * kUnit : position;
  }
  return SpaceReservation(fd, settings, position, cap);
}

bool SpaceReservation::cover(off_t end) {
  if (stopped_) return false;
  if (end <= reservedEnd_) return true;
  // No further than a step past the file's end (or than `end`, where the writes to be covered
  // reach further): what stays reserved when the program is killed is at most that.
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    stopped_ = true;
    return false;
  }
  const off_t lead = std::max(end, st.st_size + settings_.stepBytes);
  const off_t length = std::min({settings_.stepBytes, cap_ - reservedEnd_, lead - reservedEnd_});
  if (length <= 0 || reservedEnd_ + length < end || !roomBeside(length)) {
    stopped_ = true;
    return false;
  }
  int result = 0;
  do {
    result = ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, reservedEnd_, length);
  } while (result != 0 && errno == EINTR);
  // A failed reservation may have kept part of what it asked for (ext4 does): release() gives
  // it back.
  reserved_ = true;
  if (result != 0) {
    stopped_ = true;
    return false;
  }
  reservedEnd_ += length;
  return true;
}

bool SpaceReservation::roomBeside(off_t length) const {
  struct statfs fs {};
  if (::fstatfs(fd_, &fs) != 0 || fs.f_blocks == 0) return false;
  const auto unit = static_cast<unsigned long long>(fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize);
  const auto needed = static_cast<unsigned long long>(length + settings_.spareBytes);
  return static_cast<unsigned long long>(fs.f_bavail) >= (needed + unit - 1) / unit;
}

void SpaceReservation::release() {
  stopped_ = true;
  if (!reserved_) return;
  // Cut to the file's size, not to the end of what was written: a file that is longer for
  // another reason keeps its length.
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return;
  while (::ftruncate(fd_, st.st_size) != 0 && errno == EINTR) {
  }
  reserved_ = false;
}

}  // namespace platform
