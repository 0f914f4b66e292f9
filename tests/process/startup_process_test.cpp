#include <gtest/gtest.h>

#include <filesystem>

#include "process/process_runner.h"

namespace {

using testing_support::runProgram;

// With both streams redirected the screen text goes to standard output, byte for byte.
TEST(Process, RedirectedRunWritesTheScreenTextAndEndsWithZero) {
  const std::string dir = testing_support::makeTempDirectory();
  std::filesystem::create_directory(dir + "/kamat");
  for (const char* list : {"kuka", "tekee", "kohde", "milloin", "missa"}) {
    testing_support::writeFile(dir + "/kamat/" + list + ".dat", "sana\r\n");
  }
  const auto result = runProgram(dir, "out.txt\n10\n\n");
  const std::string expected = testing_support::kStartupScreen;
  EXPECT_EQ(result.out.substr(0, expected.size()), expected);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::filesystem::remove_all(dir);
}

}  // namespace
