// How long a program takes from its start to its end, for bench/floor_run.py: each of COUNT
// runs started with posix_spawn (standard output to /dev/null) and waited for, timed on the
// monotonic clock, so that the measurement adds as little as a start can cost.
//
//   qb_start_times COUNT PROGRAM [ARGUMENT...]
//
// Prints the median and the lowest time of one run in microseconds, and the median user and
// system time of one run in microseconds.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double microseconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: qb_start_times COUNT PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  const int count = std::atoi(argv[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<double> walls;
  std::vector<double> users;
  std::vector<double> systems;
  for (int i = 0; i < count; ++i) {
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[2], &actions, nullptr, argv + 2, environ) != 0) {
      std::perror("posix_spawn");
      return 1;
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "%s did not end with 0\n", argv[2]);
      return 1;
    }
    const auto end = std::chrono::steady_clock::now();
    walls.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    users.push_back(microseconds(usage.ru_utime));
    systems.push_back(microseconds(usage.ru_stime));
  }
  std::printf("%.1f %.1f %.1f %.1f\n", median(walls), *std::min_element(walls.begin(), walls.end()),
              median(users), median(systems));
  return 0;
}
