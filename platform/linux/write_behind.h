#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/file_system.h"
#include "platform/linux/space_reservation.h"

namespace platform {

// How the Linux file layer hands the writes to a disk file to the host.
enum class FileWrites {
  direct,       // each write goes to the host as it comes
  writeBehind,  // gathered into large batches under a reservation (WriteBehind)
};

// The writes to one regular file, gathered and handed to the host in large batches, with the
// outcome of every write as if it had been made at once.
//
// A write is held back only when it lies wholly inside space already reserved for the file
// (fallocate with FALLOC_FL_KEEP_SIZE, one step at a time): the host has set that space aside,
// so the write cannot fail for want of room and is reported as stored. A reservation never
// reaches past the file-size limit (rounded down to whole 512-byte buffers) and is made only
// while the file system keeps ample room beside it, so that nobody else, the program's own
// redirected standard output included, meets a full disk sooner than with direct writes. When
// a reservation cannot be made, for whatever reason, what is held goes out and the rest of the
// file is written directly: from there on every write succeeds or fails exactly where a direct
// writer's does.
//
// What is held goes out when the batch is full, at flush() and at finish(). Should a batch fail
// (a device error), the file keeps the whole writes of it that were stored, the rest stays held
// and is tried again first at the next write or flush, which report the failure; the file is
// then written directly.
class WriteBehind {
 public:
  struct Settings {
    // Batches of 512 KiB are a few per cent faster again, but with the screen text's block
    // they would take a long run's memory to a MiB beyond a short run's.
    std::size_t batchBytes = 256 * 1024;
    // The reservation's steps and the room it leaves free, as SpaceReservation has them.
    off_t stepBytes = SpaceReservation::Settings{}.stepBytes;
    off_t spareBytes = SpaceReservation::Settings{}.spareBytes;
  };

  // Takes over the writing of `fd` at its current position; nullptr when `fd` is not a regular
  // file open for writing at the end of its data (it is then written directly).
  static std::unique_ptr<WriteBehind> start(int fd, const Settings& settings);
  static std::unique_ptr<WriteBehind> start(int fd) { return start(fd, Settings{}); }
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;
  ~WriteBehind();

  // Holds the bytes back; or, where they must go directly, first writes out what is held and
  // then leaves the bytes to the caller (nullopt), who writes them itself. A failure to write
  // out what is held is this write's: nothing of it is taken.
  std::optional<TransferResult> write(const char* bytes, std::size_t size);
  // Hands everything held to the host.
  FileStatus flush();
  // Before the file is closed or cut: flushes (best effort: a failure has been reported by
  // flush() already) and gives back the reserved space that was not used.
  void finish();

  // What the host holds back, and whether the writes now go directly (for tests).
  std::size_t heldBytes() const { return held_; }
  bool writingDirectly() const { return direct_; }

 private:
  WriteBehind(int fd, const Settings& settings, off_t position,
              const SpaceReservation& reservation);
  FileStatus writeHeld();

  int fd_;
  Settings settings_;
  off_t written_;  // the end of what the host has been given
  SpaceReservation reservation_;
  bool direct_ = false;
  std::size_t held_ = 0;
  // Page-aligned: the host copies whole pages from there.
  struct alignas(4096) Page {
    char bytes[4096];
  };
  std::unique_ptr<Page[]> pages_;
  char* batch_ = nullptr;
  std::vector<std::uint32_t> ends_;  // where each held write ends in the batch
};

}  // namespace platform
