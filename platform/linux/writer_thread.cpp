#include "platform/linux/writer_thread.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// The waits sleep in the kernel at once, without spinning first: the other thread is mostly
// busy for as long as a block's making or copying takes, and on a machine with more work than
// processors, spinning (and yielding) takes the time from whoever would run.
void sleepWhile(const std::atomic<std::uint32_t>& word, std::uint32_t value) {
  ::syscall(SYS_futex, &word, FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

void wake(std::atomic<std::uint32_t>& word) {
  ::syscall(SYS_futex, &word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace

void WriterThread::waitFor(const std::atomic<std::uint32_t>& word, std::uint32_t value,
                           std::atomic<bool>& sleeping) {
  // Told it sleeps before it looks once more: whoever changes the word after that look sees
  // the flag and wakes it (both in one order, sequentially consistent).
  while (word.load(std::memory_order_acquire) == value) {
    sleeping.store(true, std::memory_order_seq_cst);
    if (word.load(std::memory_order_seq_cst) == value) sleepWhile(word, value);
    sleeping.store(false, std::memory_order_relaxed);
  }
}

void WriterThread::advance(std::atomic<std::uint32_t>& word, std::atomic<bool>& sleeping) {
  word.fetch_add(1, std::memory_order_seq_cst);
  if (sleeping.load(std::memory_order_seq_cst)) wake(word);
}

bool WriterThread::pays() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  return ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) >= 2;
}

WriterThread::~WriterThread() {
  if (!thread_.joinable()) return;
  hand({});
  thread_.join();
}

WriterThread::Ticket WriterThread::post(int fd, std::string_view bytes, WriteOutcome& outcome) {
  outcome = {};
  return hand({fd, bytes, &outcome});
}

WriterThread::Ticket WriterThread::hand(const Job& job) {
  const Ticket ticket = posted_.load(std::memory_order_relaxed);
  // A slot is free again once the write kDepth before this one is made.
  for (Ticket done = completed_.load(std::memory_order_acquire); ticket - done >= kDepth;
       done = completed_.load(std::memory_order_acquire)) {
    waitFor(completed_, done, callerSleeps_);
  }
  jobs_[ticket % kDepth] = job;
  if (!thread_.joinable()) {
    // The thread takes no signals: the stop requests' handlers and the interruptions of the
    // waits they end are the program's own thread's.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    thread_ = std::thread([this] { run(); });
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  advance(posted_, writerSleeps_);
  return ticket;
}

void WriterThread::wait(Ticket ticket) {
  // Made when the count of jobs made has passed it (counted modulo 2^32).
  for (Ticket done = completed_.load(std::memory_order_acquire);
       static_cast<std::int32_t>(done - ticket) <= 0;
       done = completed_.load(std::memory_order_acquire)) {
    waitFor(completed_, done, callerSleeps_);
  }
}

void WriterThread::run() {
  for (Ticket next = 0;; ++next) {
    waitFor(posted_, next, writerSleeps_);
    const Job job = jobs_[next % kDepth];
    const bool end = job.fd < 0;
    // A disk file's write never waits; one that stores nothing has no room.
    if (!end)
      *job.outcome = writeDescriptor(job.fd, job.bytes, {}, WriteRule{.storedNothing = ENOSPC});
    advance(completed_, callerSleeps_);
    if (end) return;
  }
}

}  // namespace platform
