// Whether making a file's bytes overlapped with the kernel's copy of them pays, for
// bench/floor_run.py: lines of five entries drawn from five tables of 600, made into blocks of
// 256 KiB at about the program's own cost a byte, and written to a new file into space reserved
// ahead a MiB at a time, as the program writes its file, in one of four ways:
//
//   inline        each block written as it fills, by the thread that made it (the program's way)
//   thread        full blocks handed to a writer thread over four blocks used in turn, which
//                 writes each while the next are made (a mutex and a condition variable)
//   thread-apart  the same with the two threads held on two processors of their own (the first
//                 two the process may run on)
//   uring         each full block handed to the kernel as an asynchronous write (io_uring, the
//                 write forced onto the kernel's own workers), at most four on their way
//
//   qb_overlap_writes MODE BYTES FILE
//
// Prints the user and system time of the run on standard error with --times.
#include <fcntl.h>
#include <linux/io_uring.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kBlock = 256 * 1024;
constexpr std::size_t kBlocks = 4;
constexpr std::size_t kEntries = 600;
constexpr off_t kReservationStep = 1 << 20;

struct Entry {
  std::array<char, 24> text;
  std::size_t size;
};

class Lines {
 public:
  Lines() {
    for (std::size_t part = 0; part < 5; ++part) {
      for (std::size_t i = 0; i < kEntries; ++i) {
        Entry& entry = tables_[part][i];
        entry.text.fill(static_cast<char>('a' + (i + part) % 26));
        entry.size = 6 + (i * 7 + part) % 12;
      }
    }
  }

  // Fills `block` with whole lines; returns how many bytes it used.
  std::size_t make(char* block) {
    std::size_t used = 0;
    while (used + 5 * (sizeof(Entry::text) + 1) <= kBlock) {
      for (std::size_t part = 0; part < 5; ++part) {
        const Entry& entry = tables_[part][next() % kEntries];
        std::memcpy(block + used, entry.text.data(), entry.text.size());
        used += entry.size;
        block[used++] = part == 4 ? '\n' : ' ';
      }
    }
    return used;
  }

 private:
  std::uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }

  std::array<std::array<Entry, kEntries>, 5> tables_{};
  std::uint64_t state_ = 88172645463325252ULL;
};

struct alignas(4096) Block {
  char bytes[kBlock];
};

[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) fail("write");
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Space reserved ahead of the writes, a step at a time, as the program's write-behind does.
class Reservation {
 public:
  explicit Reservation(int fd) : fd_(fd) {}
  void cover(off_t end) {
    while (reserved_ < end) {
      if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, reserved_, kReservationStep) != 0) {
        fail("fallocate");
      }
      reserved_ += kReservationStep;
    }
  }

 private:
  int fd_;
  off_t reserved_ = 0;
};

void holdOn(unsigned processor) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  if (::sched_setaffinity(0, sizeof set, &set) != 0) fail("sched_setaffinity");
}

// The first two processors the process may run on.
std::array<unsigned, 2> twoProcessors() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) fail("sched_getaffinity");
  std::array<unsigned, 2> found{};
  std::size_t have = 0;
  for (unsigned c = 0; c < CPU_SETSIZE && have < 2; ++c) {
    if (CPU_ISSET(c, &set)) found[have++] = c;
  }
  if (have < 2) {
    std::fputs("thread-apart needs two processors\n", stderr);
    std::exit(2);
  }
  return found;
}

void writeInline(int fd, unsigned long long bytes) {
  std::vector<Block> blocks(1);
  Lines lines;
  Reservation reservation(fd);
  for (unsigned long long done = 0; done < bytes;) {
    const std::size_t size = lines.make(blocks[0].bytes);
    reservation.cover(static_cast<off_t>(done + size));
    writeAll(fd, blocks[0].bytes, size);
    done += size;
  }
}

void writeOnThread(int fd, unsigned long long bytes, bool apart) {
  std::vector<Block> blocks(kBlocks);
  std::array<std::size_t, kBlocks> sizes{};
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t made = 0;     // blocks handed over
  std::uint64_t written = 0;  // blocks written
  const std::array<unsigned, 2> processors = apart ? twoProcessors() : std::array<unsigned, 2>{};
  std::thread writer([&] {
    if (apart) holdOn(processors[1]);
    for (std::uint64_t n = 0;; ++n) {
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return made > n; });
      }
      const std::size_t size = sizes[n % kBlocks];
      if (size == 0) return;
      writeAll(fd, blocks[n % kBlocks].bytes, size);
      {
        const std::lock_guard lock(mutex);
        written = n + 1;
      }
      changed.notify_all();
    }
  });
  if (apart) holdOn(processors[0]);
  Lines lines;
  Reservation reservation(fd);
  unsigned long long done = 0;
  for (std::uint64_t n = 0;; ++n) {
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return n - written < kBlocks; });
    }
    const std::size_t size = done < bytes ? lines.make(blocks[n % kBlocks].bytes) : 0;
    reservation.cover(static_cast<off_t>(done + size));
    done += size;
    sizes[n % kBlocks] = size;
    {
      const std::lock_guard lock(mutex);
      made = n + 1;
    }
    changed.notify_all();
    if (size == 0) break;
  }
  writer.join();
}

// A ring of io_uring of its own, just what asynchronous writes at known offsets need.
class Ring {
 public:
  Ring() {
    io_uring_params params{};
    fd_ = static_cast<int>(::syscall(__NR_io_uring_setup, 8, &params));
    if (fd_ < 0) fail("io_uring_setup");
    const std::size_t sqBytes = params.sq_off.array + params.sq_entries * sizeof(unsigned);
    const std::size_t cqBytes = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
    ringBytes_ = sqBytes > cqBytes ? sqBytes : cqBytes;
    if ((params.features & IORING_FEAT_SINGLE_MMAP) == 0) {
      std::fputs("io_uring without a single mapping\n", stderr);
      std::exit(2);
    }
    ring_ = static_cast<char*>(::mmap(nullptr, ringBytes_, PROT_READ | PROT_WRITE,
                                      MAP_SHARED | MAP_POPULATE, fd_, IORING_OFF_SQ_RING));
    if (ring_ == MAP_FAILED) fail("mmap ring");
    sqesBytes_ = params.sq_entries * sizeof(io_uring_sqe);
    sqes_ = static_cast<io_uring_sqe*>(::mmap(nullptr, sqesBytes_, PROT_READ | PROT_WRITE,
                                              MAP_SHARED | MAP_POPULATE, fd_, IORING_OFF_SQES));
    if (sqes_ == MAP_FAILED) fail("mmap sqes");
    sqTail_ = reinterpret_cast<unsigned*>(ring_ + params.sq_off.tail);
    sqMask_ = *reinterpret_cast<unsigned*>(ring_ + params.sq_off.ring_mask);
    sqArray_ = reinterpret_cast<unsigned*>(ring_ + params.sq_off.array);
    cqHead_ = reinterpret_cast<unsigned*>(ring_ + params.cq_off.head);
    cqTail_ = reinterpret_cast<unsigned*>(ring_ + params.cq_off.tail);
    cqMask_ = *reinterpret_cast<unsigned*>(ring_ + params.cq_off.ring_mask);
    cqes_ = reinterpret_cast<io_uring_cqe*>(ring_ + params.cq_off.cqes);
  }
  Ring(const Ring&) = delete;
  Ring& operator=(const Ring&) = delete;
  ~Ring() {
    ::munmap(sqes_, sqesBytes_);
    ::munmap(ring_, ringBytes_);
    ::close(fd_);
  }

  void write(int fd, const char* data, std::size_t size, off_t offset) {
    const unsigned tail = *sqTail_;
    const unsigned index = tail & sqMask_;
    io_uring_sqe& sqe = sqes_[index];
    std::memset(&sqe, 0, sizeof sqe);
    sqe.opcode = IORING_OP_WRITE;
    sqe.flags = IOSQE_ASYNC;
    sqe.fd = fd;
    sqe.addr = reinterpret_cast<std::uint64_t>(data);
    sqe.len = static_cast<std::uint32_t>(size);
    sqe.off = static_cast<std::uint64_t>(offset);
    sqArray_[index] = index;
    std::atomic_ref<unsigned>(*sqTail_).store(tail + 1, std::memory_order_release);
    if (::syscall(__NR_io_uring_enter, fd_, 1, 0, 0, nullptr, 0) != 1) fail("io_uring_enter");
  }

  // Waits for the oldest write on its way; fails unless it wrote `size` bytes.
  void wait(std::size_t size) {
    const unsigned head = *cqHead_;
    while (std::atomic_ref<unsigned>(*cqTail_).load(std::memory_order_acquire) == head) {
      if (::syscall(__NR_io_uring_enter, fd_, 0, 1, IORING_ENTER_GETEVENTS, nullptr, 0) < 0) {
        fail("io_uring_enter");
      }
    }
    const int result = cqes_[head & cqMask_].res;
    std::atomic_ref<unsigned>(*cqHead_).store(head + 1, std::memory_order_release);
    if (result != static_cast<int>(size)) {
      std::fprintf(stderr, "an asynchronous write wrote %d of %zu bytes\n", result, size);
      std::exit(1);
    }
  }

 private:
  int fd_;
  char* ring_;
  std::size_t ringBytes_;
  io_uring_sqe* sqes_;
  std::size_t sqesBytes_;
  unsigned* sqTail_;
  unsigned sqMask_;
  unsigned* sqArray_;
  unsigned* cqHead_;
  unsigned* cqTail_;
  unsigned cqMask_;
  io_uring_cqe* cqes_;
};

void writeAsynchronously(int fd, unsigned long long bytes) {
  std::vector<Block> blocks(kBlocks);
  std::array<std::size_t, kBlocks> sizes{};
  Ring ring;
  Lines lines;
  Reservation reservation(fd);
  unsigned long long done = 0;
  std::uint64_t n = 0;
  std::uint64_t finished = 0;
  for (; done < bytes; ++n) {
    if (n - finished == kBlocks) ring.wait(sizes[finished++ % kBlocks]);
    char* block = blocks[n % kBlocks].bytes;
    const std::size_t size = lines.make(block);
    reservation.cover(static_cast<off_t>(done + size));
    sizes[n % kBlocks] = size;
    ring.write(fd, block, size, static_cast<off_t>(done));
    done += size;
  }
  while (finished < n) ring.wait(sizes[finished++ % kBlocks]);
}

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const bool times = argc == 5 && std::string_view(argv[4]) == "--times";
  if (argc != 4 && !times) {
    std::fputs("usage: qb_overlap_writes inline|thread|thread-apart|uring BYTES FILE [--times]\n",
               stderr);
    return 2;
  }
  const std::string_view mode = argv[1];
  const unsigned long long bytes = std::strtoull(argv[2], nullptr, 10);
  const int fd = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail(argv[3]);
  if (mode == "inline") {
    writeInline(fd, bytes);
  } else if (mode == "thread" || mode == "thread-apart") {
    writeOnThread(fd, bytes, mode == "thread-apart");
  } else if (mode == "uring") {
    writeAsynchronously(fd, bytes);
  } else {
    std::fprintf(stderr, "no mode %s\n", argv[1]);
    return 2;
  }
  if (::close(fd) != 0) fail("close");
  if (times) {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "user %.3f system %.3f\n", seconds(usage.ru_utime),
                 seconds(usage.ru_stime));
  }
  return 0;
}
