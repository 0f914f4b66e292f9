// Blocks handed to a pipe by write(2) or by vmsplice(2), for bench/floor_run.py: how fast each
// takes a program's blocks into a pipe read by another process, and whether a reader can see a
// block change after vmsplice handed it over (the condition for the program to use it).
//
//   qb_pipe_splice write|vmsplice BYTES   BYTES in 512 KiB blocks to standard output (a pipe),
//                                         each block made afresh before it goes, as a program
//                                         makes its text
//   qb_pipe_splice fresh BYTES            the same by vmsplice, each block in fresh pages that
//                                         are unmapped once handed over, so never changed
//   qb_pipe_splice check                  hands a block over with vmsplice, changes it, and
//                                         says what each kind of reader then got: a read of the
//                                         pipe, a read of a pipe tee(2) filled from it, and a
//                                         file the pipe was spliced into
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kBlock = 512 * 1024;

struct alignas(4096) Page {
  char bytes[4096];
};

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool spliceAll(int fd, char* data, std::size_t size) {
  while (size > 0) {
    iovec part{data, size};
    const ssize_t n = ::vmsplice(fd, &part, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// vmsplice of memory that is never written again: each block in fresh pages, unmapped once
// handed over (the pipe keeps the pages until its readers are done with them).
int streamFresh(unsigned long long bytes) {
  ::fcntl(1, F_SETPIPE_SZ, 1 << 20);
  for (unsigned long long sent = 0, n = 0; sent < bytes; sent += kBlock, ++n) {
    const std::size_t size =
        static_cast<std::size_t>(std::min<unsigned long long>(kBlock, bytes - sent));
    void* fresh = ::mmap(nullptr, kBlock, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (fresh == MAP_FAILED) return 1;
    char* block = static_cast<char*>(fresh);
    std::memset(block, static_cast<int>('a' + n % 26), size);
    const bool sentAll = spliceAll(1, block, size);
    ::munmap(fresh, kBlock);
    if (!sentAll) {
      std::perror("vmsplice");
      return 1;
    }
  }
  return 0;
}

int stream(bool splice, unsigned long long bytes) {
  // Two blocks, used in turn, as a program that makes the next while the last goes out.
  std::vector<Page> pages(2 * kBlock / sizeof(Page));
  char* blocks[2] = {pages[0].bytes, pages[kBlock / sizeof(Page)].bytes};
  ::fcntl(1, F_SETPIPE_SZ, 1 << 20);
  for (unsigned long long sent = 0, n = 0; sent < bytes; sent += kBlock, ++n) {
    char* block = blocks[n % 2];
    const std::size_t size =
        static_cast<std::size_t>(std::min<unsigned long long>(kBlock, bytes - sent));
    std::memset(block, static_cast<int>('a' + n % 26), size);
    if (!(splice ? spliceAll(1, block, size) : writeAll(1, block, size))) {
      std::perror(splice ? "vmsplice" : "write");
      return 1;
    }
  }
  return 0;
}

// What a reader got of a block of 'A's handed over and then changed to 'B's.
const char* seen(std::string_view got) {
  if (got.empty()) return "nothing";
  if (got.find_first_not_of('A') == std::string_view::npos) return "the block as handed over";
  if (got.find_first_not_of('B') == std::string_view::npos) return "the block as changed after";
  return "a mixture";
}

std::string readSome(int fd, std::size_t size) {
  std::string got(size, '\0');
  std::size_t have = 0;
  while (have < size) {
    const ssize_t n = ::read(fd, got.data() + have, size - have);
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  got.resize(have);
  return got;
}

int check() {
  constexpr std::size_t kSize = 16 * 4096;
  std::vector<Page> pages(kSize / sizeof(Page));
  char* block = pages[0].bytes;
  for (const unsigned flags : {0u, static_cast<unsigned>(SPLICE_F_GIFT)}) {
    const char* how = flags == 0 ? "vmsplice" : "vmsplice with SPLICE_F_GIFT";
    int first[2];
    int copy[2];
    if (::pipe(first) != 0 || ::pipe(copy) != 0) return 2;
    ::fcntl(first[1], F_SETPIPE_SZ, 1 << 20);
    ::fcntl(copy[1], F_SETPIPE_SZ, 1 << 20);
    std::memset(block, 'A', kSize);
    iovec part{block, kSize};
    if (::vmsplice(first[1], &part, 1, flags) != static_cast<ssize_t>(kSize)) {
      std::perror("vmsplice");
      return 2;
    }
    // Another reader's copy of what the pipe holds, without taking it (as tee(1) may).
    const ssize_t teed = ::tee(first[0], copy[1], kSize, 0);
    // The program makes its next block in the same memory.
    std::memset(block, 'B', kSize);
    std::printf("%s, then the block changed:\n", how);
    std::printf("  a pipe filled by tee(2) from it reads %s\n",
                seen(readSome(copy[0], static_cast<std::size_t>(teed > 0 ? teed : 0))));
    // A reader that splices the pipe into a file (as a copy to a file may).
    char name[] = "/tmp/quillborrow-splice-XXXXXX";
    const int file = ::mkstemp(name);
    ::unlink(name);
    const ssize_t spliced = ::splice(first[0], nullptr, file, nullptr, kSize, 0);
    std::string inFile(static_cast<std::size_t>(spliced > 0 ? spliced : 0), '\0');
    ::pread(file, inFile.data(), inFile.size(), 0);
    std::printf("  a file spliced from it holds %s\n", seen(inFile));
    // And a plain read of what is left, handed over again.
    std::memset(block, 'A', kSize);
    if (::vmsplice(first[1], &part, 1, flags) != static_cast<ssize_t>(kSize)) return 2;
    std::memset(block, 'B', kSize);
    std::printf("  a read of the pipe gets %s\n", seen(readSome(first[0], kSize)));
    for (int fd : {first[0], first[1], copy[0], copy[1], file}) ::close(fd);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "check") == 0) return check();
  if (argc == 3 && std::strcmp(argv[1], "fresh") == 0) {
    return streamFresh(std::strtoull(argv[2], nullptr, 10));
  }
  if (argc == 3 && (std::strcmp(argv[1], "write") == 0 || std::strcmp(argv[1], "vmsplice") == 0)) {
    return stream(std::strcmp(argv[1], "vmsplice") == 0, std::strtoull(argv[2], nullptr, 10));
  }
  std::fputs("usage: qb_pipe_splice write|vmsplice|fresh BYTES | qb_pipe_splice check\n", stderr);
  return 2;
}
