#include "platform/linux/writer_thread.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

namespace platform {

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
    completed_.wait(done, std::memory_order_acquire);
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
  posted_.store(ticket + 1, std::memory_order_release);
  posted_.notify_one();
  return ticket;
}

void WriterThread::wait(Ticket ticket) {
  // Made when the count of jobs made has passed it (counted modulo 2^32).
  for (Ticket done = completed_.load(std::memory_order_acquire);
       static_cast<std::int32_t>(done - ticket) <= 0;
       done = completed_.load(std::memory_order_acquire)) {
    completed_.wait(done, std::memory_order_acquire);
  }
}

void WriterThread::run() {
  for (Ticket next = 0;; ++next) {
    for (Ticket posted = posted_.load(std::memory_order_acquire); posted == next;
         posted = posted_.load(std::memory_order_acquire)) {
      posted_.wait(posted, std::memory_order_acquire);
    }
    const Job job = jobs_[next % kDepth];
    const bool end = job.fd < 0;
    // A disk file's write never waits; one that stores nothing has no room.
    if (!end)
      *job.outcome = writeDescriptor(job.fd, job.bytes, {}, WriteRule{.storedNothing = ENOSPC});
    completed_.store(next + 1, std::memory_order_release);
    completed_.notify_all();
    if (end) return;
  }
}

}  // namespace platform
