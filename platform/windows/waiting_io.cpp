#include "platform/windows/waiting_io.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace platform {

namespace {

// Waits for `done`, or for `wake` when there is one: whether `done` came. With `wakeFirst`, a
// stop request that has come ends the wait even when `done` has come too.
bool waitFor(HANDLE done, HANDLE wake, bool wakeFirst) {
  if (wake == nullptr) return WaitForSingleObject(done, INFINITE) == WAIT_OBJECT_0;
  const HANDLE handles[] = {wakeFirst ? wake : done, wakeFirst ? done : wake};
  const DWORD which = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
  return which == (wakeFirst ? WAIT_OBJECT_0 + 1 : WAIT_OBJECT_0);
}

}  // namespace

DWORD writeFully(HANDLE handle, const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, data, part, &written, nullptr)) return GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    data += written;
    size -= written;
  }
  return 0;
}

// The thread that reads: one chunk each time it is asked for one, until its owner has gone.
struct WaitingReader::Thread {
  HANDLE handle = nullptr;
  HANDLE wanted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::unique_ptr<char[]> chunk = std::make_unique<char[]>(kChunk);
  Result got;
  bool asked = false;
  std::atomic<bool> closing{false};

  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread() {
    CloseHandle(wanted);
    CloseHandle(ready);
  }

  static void run(const std::shared_ptr<Thread>& self) {
    for (;;) {
      WaitForSingleObject(self->wanted, INFINITE);
      if (self->closing.load()) return;
      Result result;
      if (!ReadFile(self->handle, self->chunk.get(), kChunk, &result.count, nullptr)) {
        result.error = GetLastError();
        result.count = 0;
      }
      self->got = result;
      SetEvent(self->ready);
    }
  }
};

WaitingReader::WaitingReader(HANDLE handle) : thread_(std::make_shared<Thread>()) {
  thread_->handle = handle;
  std::thread(Thread::run, thread_).detach();
}

WaitingReader::~WaitingReader() {
  thread_->closing.store(true);
  SetEvent(thread_->wanted);
}

std::optional<WaitingReader::Result> WaitingReader::read(char* buffer, DWORD size, HANDLE wake) {
  Thread& thread = *thread_;
  // What the last chunk held beyond the reads that took it (none while a read is under way).
  if (!thread.asked && kept_ < thread.got.count) {
    const DWORD count = std::min(size, thread.got.count - kept_);
    std::memcpy(buffer, thread.chunk.get() + kept_, count);
    kept_ += count;
    return Result{count, 0};
  }
  if (!thread.asked) {
    thread.asked = true;
    thread.got = {};
    kept_ = 0;
    SetEvent(thread.wanted);
  }
  // Once a stop request has come, every read ends at once, whatever has come meanwhile.
  if (!waitFor(thread.ready, wake, true)) return std::nullopt;
  thread.asked = false;
  const Result result = thread.got;
  const DWORD count = std::min(result.count, size);
  std::memcpy(buffer, thread.chunk.get(), count);
  kept_ = count;
  return Result{count, result.error};
}

// The thread that writes: one block each time it is handed one, until its owner has gone.
struct WaitingWriter::Thread {
  HANDLE handle = nullptr;
  HANDLE wanted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::vector<char> block;
  DWORD error = 0;
  bool busy = false;  // a block is being written (or its write was given up on)
  std::atomic<bool> closing{false};

  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread() {
    CloseHandle(wanted);
    CloseHandle(done);
  }

  static void run(const std::shared_ptr<Thread>& self) {
    for (;;) {
      WaitForSingleObject(self->wanted, INFINITE);
      if (self->closing.load()) return;
      self->error = writeFully(self->handle, self->block.data(), self->block.size());
      SetEvent(self->done);
      if (self->closing.load()) return;
    }
  }
};

WaitingWriter::WaitingWriter(HANDLE handle) : thread_(std::make_shared<Thread>()) {
  thread_->handle = handle;
  std::thread(Thread::run, thread_).detach();
}

WaitingWriter::~WaitingWriter() {
  thread_->closing.store(true);
  SetEvent(thread_->wanted);
}

DWORD WaitingWriter::write(const char* data, std::size_t size, HANDLE wake) {
  Thread& thread = *thread_;
  if (thread.busy) return kGivenUp;  // a write given up on still waits for its reader
  thread.block.assign(data, data + size);
  thread.busy = true;
  SetEvent(thread.wanted);
  if (!waitFor(thread.done, wake, false) &&
      WaitForSingleObject(thread.done, kStopGraceMs) != WAIT_OBJECT_0) {
    // A stop request came and the reader took nothing within the grace: the rest is dropped.
    return kGivenUp;
  }
  thread.busy = false;
  return thread.error;
}

}  // namespace platform
