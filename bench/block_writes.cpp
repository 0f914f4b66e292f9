// A reference writer for bench/whole_run.sh: writes files of the given sizes in writes of the
// given block size from one buffer filled once (nothing is read or made per block), as fast
// as the host takes them. With two files they are written in turn, the one that is further
// behind (in its share of its own size) first, as the program writes its output file and its
// screen text; the second takes the first's block size unless it is given one of its own. With
// --reserve each file's space is reserved ahead a MiB at a time (fallocate,
// FALLOC_FL_KEEP_SIZE), and what was not used is given back at the end, as the program's
// output file is written.
//   qb_block_writes [--reserve] FILE BYTES BLOCK [FILE2 BYTES2 [BLOCK2]]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Target {
  int fd = -1;
  long long left = 0;
  long long written = 0;
  long long reserved = 0;
  long long total = 0;
  long long block = 0;
};

constexpr long long kStep = 1 << 20;

}  // namespace

int main(int argc, char** argv) {
  const bool reserve = argc > 1 && std::strcmp(argv[1], "--reserve") == 0;
  char** args = argv + (reserve ? 2 : 1);
  const int count = argc - (reserve ? 2 : 1);
  if (count != 3 && count != 5 && count != 6) {
    std::fputs("usage: qb_block_writes [--reserve] FILE BYTES BLOCK [FILE2 BYTES2 [BLOCK2]]\n",
               stderr);
    return 2;
  }
  const long long block = std::atoll(args[2]);
  if (block <= 0) return 2;
  std::vector<Target> targets;
  for (int i = 0; i <= 3 && i + 1 < count; i += 3) {
    Target target;
    target.left = std::atoll(args[i + 1]);
    target.total = target.left;
    target.block = i == 3 && count == 6 ? std::atoll(args[5]) : block;
    if (target.left < 0 || target.block <= 0) return 2;
    target.fd = ::open(args[i], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (target.fd < 0) {
      std::perror(args[i]);
      return 1;
    }
    targets.push_back(target);
  }
  long long largest = 0;
  for (const Target& target : targets) largest = target.block > largest ? target.block : largest;
  std::vector<char> bytes(static_cast<std::size_t>(largest), 'x');
  // The target whose written share of its size is the smallest goes next.
  const auto behind = [](const Target& a, const Target& b) {
    return static_cast<long double>(a.written) * static_cast<long double>(b.total) <
           static_cast<long double>(b.written) * static_cast<long double>(a.total);
  };
  for (;;) {
    Target* next = nullptr;
    for (Target& target : targets) {
      if (target.left > 0 && (next == nullptr || behind(target, *next))) next = &target;
    }
    if (next == nullptr) break;
    Target& target = *next;
    const long long size = target.left < target.block ? target.left : target.block;
    if (reserve && target.written + size > target.reserved) {
      if (::fallocate(target.fd, FALLOC_FL_KEEP_SIZE, target.reserved, kStep) != 0) {
        std::perror("fallocate");
        return 1;
      }
      target.reserved += kStep;
    }
    const ssize_t n = ::write(target.fd, bytes.data(), static_cast<std::size_t>(size));
    if (n <= 0) {
      std::perror("write");
      return 1;
    }
    target.left -= n;
    target.written += n;
  }
  int status = 0;
  for (Target& target : targets) {
    if (reserve && ::ftruncate(target.fd, target.written) != 0) status = 1;
    if (::close(target.fd) != 0) status = 1;
  }
  return status;
}
