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
  const std::string title =
      " Quillborrow 2000 - satunnaisten lauseiden generaattori                         ";
  const std::string expected = title + "\r\n" +
                               "\r\n"
                               " Quillborrow 2000 - Loading...\r\n"
                               "\r\n"
                               " Formatting variables... OK. Variables are ready...\r\n"
                               "\r\n"
                               " Initializing:\r\n";
  EXPECT_EQ(result.out.substr(0, expected.size()), expected);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::filesystem::remove_all(dir);
}

}  // namespace
