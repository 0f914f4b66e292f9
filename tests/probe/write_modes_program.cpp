// The program as built, for the tests that compare its two ways of writing files: the whole main
// flow on the real host, with the file layer's writes chosen on the command line and the clock
// fixed, so that two runs make the same sentences.
//   qb_write_modes direct|behind HH MM SS CC
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "generator/main_flow.h"
#include "platform/linux/linux_host.h"
#include "platform/linux/standard_descriptors.h"
#include "platform/memory/fixed_clock.h"

int main(int argc, char** argv) {
  platform::openStandardDescriptors();
  if (argc != 6 || (std::strcmp(argv[1], "direct") != 0 && std::strcmp(argv[1], "behind") != 0)) {
    std::fputs("usage: qb_write_modes direct|behind HH MM SS CC\n", stderr);
    return 2;
  }
  platform::FixedClock clock(
      {std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])});
  platform::LinuxHostOptions options;
  options.writes = std::strcmp(argv[1], "direct") == 0 ? platform::FileWrites::direct
                                                       : platform::FileWrites::writeBehind;
  options.clock = &clock;
  platform::LinuxHost host(options);
  generator::MainFlow flow(host.host());
  return flow.run();
}
