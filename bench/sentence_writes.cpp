// A reference writer for bench/whole_run.sh: a tight program that makes sentences as the
// program does (five entries drawn from the word lists with the same 24-bit generator, joined
// by blanks, each line ended by CR LF) and writes them to a file in 512-byte writes, the write
// pattern of the program's file buffer, with nothing else around them: no screen, no run-time.
// With --echo every sentence also goes to standard output, gathered into 256 KiB writes, as the
// program's screen text went before its output file was written behind.
//   qb_sentence_writes [--echo] KAMAT_DIR FILE COUNT
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/random_source.h"

namespace {

using runtime::RandomSource;
constexpr std::size_t kMostEntries = 601;
constexpr std::size_t kBuffer = 512;
constexpr std::size_t kEchoBlock = 256 * 1024;

// The entries of a list file: its lines, without their ends, the empty ones left out.
std::vector<std::string> readList(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start < text.size() && entries.size() < kMostEntries) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string entry = text.substr(start, end - start);
    if (!entry.empty() && entry.back() == '\r') entry.pop_back();
    if (!entry.empty()) entries.push_back(entry);
    start = end + 1;
  }
  return entries;
}

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool echo = argc > 1 && std::strcmp(argv[1], "--echo") == 0;
  char** args = argv + (echo ? 2 : 1);
  if (argc - (echo ? 2 : 1) != 3) {
    std::fputs("usage: qb_sentence_writes [--echo] KAMAT_DIR FILE COUNT\n", stderr);
    return 2;
  }
  const std::string kamat = args[0];
  const long long count = std::atoll(args[2]);
  std::array<std::vector<std::string>, 5> lists;
  const char* names[] = {"kuka.dat", "tekee.dat", "kohde.dat", "milloin.dat", "missa.dat"};
  for (std::size_t i = 0; i < lists.size(); ++i) {
    lists[i] = readList(kamat + "/" + names[i]);
    if (lists[i].empty()) {
      std::fprintf(stderr, "no entries in %s/%s\n", kamat.c_str(), names[i]);
      return 1;
    }
  }
  const int fd = ::open(args[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::perror(args[1]);
    return 1;
  }
  char buffer[kBuffer];
  std::size_t used = 0;
  std::vector<char> echoBlock(echo ? kEchoBlock : 0);
  std::size_t echoed = 0;
  std::uint32_t state = RandomSource::kInitialState;
  char line[2048];  // five entries of at most 255 bytes, blanks and line end
  for (long long n = 0; n < count; ++n) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < lists.size(); ++i) {
      state =
          (state * RandomSource::kMultiplier + RandomSource::kIncrement) & RandomSource::kStateMask;
      const std::string& entry = lists[i][(state * std::uint64_t{lists[i].size()}) >> 24];
      entry.copy(line + length, entry.size());
      length += entry.size();
      line[length++] = i + 1 < lists.size() ? ' ' : '\r';
    }
    line[length++] = '\n';
    // The file buffer: written out whenever it is full, 512 bytes at a time.
    for (std::size_t at = 0; at < length;) {
      const std::size_t part = std::min(length - at, kBuffer - used);
      std::memcpy(buffer + used, line + at, part);
      used += part;
      at += part;
      if (used == kBuffer) {
        if (!writeAll(fd, buffer, kBuffer)) return 1;
        used = 0;
      }
    }
    if (echo) {
      if (echoed + length > kEchoBlock) {
        if (!writeAll(1, echoBlock.data(), echoed)) return 1;
        echoed = 0;
      }
      std::memcpy(echoBlock.data() + echoed, line, length);
      echoed += length;
    }
  }
  if (used > 0 && !writeAll(fd, buffer, used)) return 1;
  if (echo && echoed > 0 && !writeAll(1, echoBlock.data(), echoed)) return 1;
  return ::close(fd) == 0 ? 0 : 1;
}
