#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>
#include <thread>

#include "platform/linux/descriptor_writer.h"

namespace platform {

// Writes to disk files handed to a thread of their own and made there one after another, in
// the order they were handed over, so that the kernel's copy of one block into the page cache
// runs on another processor while the program makes the next. Only writes that never wait
// belong here (regular files: a disk file's write never waits for a reader); the thread takes
// no signals, which stay the program's own thread's.
//
// The caller keeps the bytes of a write, and the outcome it is to be told in, as they are until
// it has waited for the write. Several callers may hand writes over, each waiting for its own;
// the writes are made in the order they came all the same. The thread starts with the first
// write.
class WriterThread {
 public:
  // How many writes may wait to be made; a hand-over past that waits for the oldest.
  static constexpr std::uint32_t kDepth = 4;
  using Ticket = std::uint32_t;

  WriterThread() = default;
  // Waits for what was handed over, then ends the thread.
  ~WriterThread();
  WriterThread(const WriterThread&) = delete;
  WriterThread& operator=(const WriterThread&) = delete;

  // Whether a thread of its own pays: only while the process may run on two processors or
  // more (on one, the two threads would take turns, and the hand-overs cost more than the
  // making of the next block gains).
  static bool pays();

  // Hands over the write of all of `bytes` to `fd` (by the rule of a disk file's write), whose
  // outcome goes to `outcome`.
  Ticket post(int fd, std::string_view bytes, WriteOutcome& outcome);
  // Waits until the write is made (its outcome is then there).
  void wait(Ticket ticket);

 private:
  struct Job {
    int fd = -1;  // -1: the thread ends
    std::string_view bytes;
    WriteOutcome* outcome = nullptr;
  };
  Ticket hand(const Job& job);
  void run();
  // Sleeps until `word` is no longer `value`; `sleeping` says so to the one who changes it.
  static void waitFor(const std::atomic<std::uint32_t>& word, std::uint32_t value,
                      std::atomic<bool>& sleeping);
  // One more in `word`, and the one who sleeps on it woken.
  static void advance(std::atomic<std::uint32_t>& word, std::atomic<bool>& sleeping);

  std::array<Job, kDepth> jobs_{};
  // Only the caller's thread hands over, only the writer makes (one caller thread at a time).
  std::atomic<std::uint32_t> posted_{0};     // jobs handed over
  std::atomic<std::uint32_t> completed_{0};  // jobs made
  std::atomic<bool> writerSleeps_{false};
  std::atomic<bool> callerSleeps_{false};
  std::thread thread_;
};

}  // namespace platform
