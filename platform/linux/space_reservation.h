#pragma once

#include <sys/types.h>

#include <optional>

namespace platform {

// Space reserved ahead of the writes at the end of a regular file (fallocate with
// FALLOC_FL_KEEP_SIZE, one step at a time), so that a write that lies wholly inside it cannot
// fail for want of room, and costs the kernel less than a write into fresh space.
//
// No reservation reaches past the file-size limit (rounded down to whole 512-byte units from
// where the reservation started) or is made while the file system would keep less than
// `spareBytes` free beside it, so that nobody else meets a full disk sooner than without it.
// Nor does it reach more than a step past the file's end as it is when the step is taken
// (unless the writes to be covered reach further): whatever stops the program before it gives
// back what it did not use (SIGKILL) leaves at most that much allocated past the file's end.
// Once a reservation cannot be made, for whatever reason, none is made again: the writes go
// to the host as they would without one.
class SpaceReservation {
 public:
  struct Settings {
    off_t stepBytes = off_t{1} << 20;
    // What must stay free on the file system beside a new reservation: room for what others
    // write while the reservation is being filled.
    off_t spareBytes = off_t{3} << 20;
  };

  // For `fd`, a regular file whose writes go on at `position`; nullopt when it is not one.
  static std::optional<SpaceReservation> start(int fd, off_t position, const Settings& settings);

  // Whether the writes up to `end` lie in reserved space, reserving another step when they
  // do not. False from the first time that cannot be done on.
  bool cover(off_t end);
  // Gives back what was reserved past the file's size (or what a failed reservation kept):
  // the file is cut to its own size. No more is reserved after this.
  void release();
  // No more is reserved; what is reserved stays with the file.
  void stop() { stopped_ = true; }

  bool stopped() const { return stopped_; }
  off_t reservedEnd() const { return reservedEnd_; }

 private:
  SpaceReservation(int fd, const Settings& settings, off_t position, off_t cap)
      : fd_(fd), settings_(settings), reservedEnd_(position), cap_(cap) {}
  bool roomBeside(off_t length) const;

  int fd_;
  Settings settings_;
  off_t reservedEnd_;  // the end of the reserved space
  off_t cap_;          // no reservation reaches past this
  bool stopped_ = false;
  bool reserved_ = false;  // something was reserved (or a failed reservation may have kept some)
};

}  // namespace platform
