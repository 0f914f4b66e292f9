// Standard output as the streams see it when they start: the null device is known by its
// device number, whatever name it was opened by.
#include "platform/linux/posix_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

#include "support/scratch_directory.h"

namespace {

// Standard output on `path` while the streams are made; put back afterwards.
bool discardedWith(const std::string& path) {
  const int saved = ::dup(1);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  ::dup2(fd, 1);
  ::close(fd);
  bool discarded = false;
  {
    platform::PosixStreams streams{platform::WakeDescriptor()};
    discarded = streams.outputDiscarded();
  }
  ::dup2(saved, 1);
  ::close(saved);
  return discarded;
}

TEST(PosixStreams, TheNullDeviceIsKnownByItsNumberNotItsName) {
  testing_support::ScratchDirectory scratch("quillborrow-streams");
  const std::string at = scratch.path().string() + "/";
  scratch.put("null", "");  // a file of that name is no null device
  ASSERT_EQ(::symlink("/dev/null", (at + "link").c_str()), 0);
  // The null device made again under another name (the tests run as root, as CI does).
  ASSERT_EQ(::mknod((at + "kuollut").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0)
      << "mknod needs CAP_MKNOD";
  const struct {
    std::string path;
    bool discarded;
  } cases[] = {
      {"/dev/null", true},  {at + "link", true},  {at + "kuollut", true},
      {"/dev/zero", false}, {at + "null", false}, {"/dev/full", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(discardedWith(c.path), c.discarded) << c.path;
  }
}

}  // namespace
