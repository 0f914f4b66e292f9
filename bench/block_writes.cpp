// A reference writer for bench/whole_run.sh: writes a file of the given size in writes of the
// given block size from one buffer filled once (nothing is read or made per block), as fast
// as the host takes them.
//   qb_block_writes FILE BYTES BLOCK
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: qb_block_writes FILE BYTES BLOCK\n", stderr);
    return 2;
  }
  const long long total = std::atoll(argv[2]);
  const long long block = std::atoll(argv[3]);
  if (total < 0 || block <= 0) return 2;
  std::vector<char> bytes(static_cast<std::size_t>(block), 'x');
  const int fd = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  for (long long left = total; left > 0;) {
    const auto size = static_cast<std::size_t>(left < block ? left : block);
    const ssize_t n = ::write(fd, bytes.data(), size);
    if (n <= 0) {
      std::perror("write");
      return 1;
    }
    left -= n;
  }
  return ::close(fd) == 0 ? 0 : 1;
}
