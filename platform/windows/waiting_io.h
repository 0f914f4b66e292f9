#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "platform/windows/win32.h"

namespace platform {

// Reads of a handle that may keep them waiting (a pipe, a FIFO, a device), done on a thread of
// its own, so that a stop request ends the wait at once: the read asked for is then taken by
// a later call. The thread reads a chunk at a time, which later reads take as far as one read
// leaves it. The thread may still wait in its read when the program ends.
class WaitingReader {
 public:
  static constexpr DWORD kChunk = 64 * 1024;

  explicit WaitingReader(HANDLE handle);
  ~WaitingReader();
  WaitingReader(const WaitingReader&) = delete;
  WaitingReader& operator=(const WaitingReader&) = delete;

  struct Result {
    DWORD count = 0;  // 0 at the end of the input (or on a failure)
    DWORD error = 0;  // the Win32 error of a failed read
  };
  // Up to `size` bytes (at most kChunk) into `buffer`, or nothing when `wake` (an event; none
  // when null) was signalled first.
  std::optional<Result> read(char* buffer, DWORD size, HANDLE wake);

 private:
  struct Thread;
  std::shared_ptr<Thread> thread_;
  DWORD kept_ = 0;  // how much of the thread's last chunk the reads have taken
};

// Writes to a handle that may keep them waiting (a pipe, a FIFO), done on a thread of its own:
// once a stop request has come, a reader that takes nothing holds up the end for a short grace
// only, after which the write is given up (and every later one with it). The thread may still
// wait in its write when the program ends.
class WaitingWriter {
 public:
  // write()'s result for output given up on (no Win32 error has this value).
  static constexpr DWORD kGivenUp = 0xFFFFFFFF;
  // How long a reader that takes nothing may hold up the end once a stop request has come.
  static constexpr DWORD kStopGraceMs = 50;

  explicit WaitingWriter(HANDLE handle);
  ~WaitingWriter();
  WaitingWriter(const WaitingWriter&) = delete;
  WaitingWriter& operator=(const WaitingWriter&) = delete;

  // Writes all of `data`: 0, the Win32 error of a refusal, or kGivenUp. `wake` is the stop
  // request's event (none when null).
  DWORD write(const char* data, std::size_t size, HANDLE wake);

 private:
  struct Thread;
  std::shared_ptr<Thread> thread_;
};

// Writes all of `data` to `handle` in the calling thread: the Win32 error of a refusal, or 0.
DWORD writeFully(HANDLE handle, const char* data, std::size_t size);

}  // namespace platform
