#include "platform/windows/wine_mounts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using platform::WineMounts;

// A mount table as /proc/self/mountinfo has it: the root, /tmp on a file system of its own, a
// folder bind-mounted twice over one point (the later on top), a point with a blank in its
// name, and a file bind-mounted over another.
const std::string kTable =
    "22 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
    "30 22 0:44 / /tmp rw,relatime - tmpfs tmpfs rw\n"
    "41 30 254:0 /srv/a /tmp/run/mnt rw,relatime - ext4 /dev/vda rw\n"
    "42 30 254:0 /srv/b /tmp/run/mnt rw,relatime - ext4 /dev/vda rw\n"
    "43 30 0:45 / /tmp/run/my\\040disk rw - tmpfs tmpfs rw\n"
    "44 30 254:0 /srv/t.txt /tmp/run/bf.txt rw - ext4 /dev/vda rw\n"
    "45 30 254:0 /srv/back\\134slash /tmp/run/b\\134s rw - ext4 /dev/vda rw\n"
    "a broken line\n";

TEST(WineMounts, ThePathLiesOnTheLastMountOfTheLongestPointAboveIt) {
  const struct {
    const char* path;
    std::optional<long> mount;
  } cases[] = {
      {"/", 22},
      {"/home/user/x.txt", 22},
      {"/tmp", 30},
      {"/tmpfile", 22},  // a name that only begins like the point
      {"/tmp/run", 30},
      {"/tmp/run/x.txt", 30},
      {"/tmp/run/mnt", 42},  // the later of two mounts on one point lies over the earlier
      {"/tmp/run/mnt/deep/x.txt", 42},
      {"/tmp/run/mntx", 30},
      {"/tmp/run/my disk/x", 43},  // the point's blank written as \040
      {"/tmp/run/my\\040disk/x", 30},
      {"/tmp/run/bf.txt", 44},  // a file mounted over a file
      {"/tmp/run/b\\s/x", 45},
      {"relative/path", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WineMounts::mountIn(kTable, c.path), c.mount) << c.path;
  }
  EXPECT_EQ(WineMounts::mountIn("", "/tmp"), std::nullopt);
}

// Under Wine the table is Linux's own, read through Wine's way to Linux paths, and a Windows
// path has its Linux path; Windows itself has neither.
TEST(WineMounts, UnderWineTheTableAndThePathsAreLinuxs) {
  const std::unique_ptr<WineMounts> mounts = WineMounts::detect();
  if (!mounts) GTEST_SKIP() << "not under Wine: Windows has no Linux mounts";
  wchar_t temp[MAX_PATH + 1] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
  const std::optional<std::string> path = mounts->unixPath(temp);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->front(), '/') << *path;
  EXPECT_NE(path->back(), '/') << *path;
  EXPECT_TRUE(mounts->mountOf(*path).has_value());
  EXPECT_TRUE(mounts->mountOf("/").has_value());
}

}  // namespace
