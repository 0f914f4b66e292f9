// Standard output as the streams see it when they start: the null device is known by its
// device number, whatever name it was opened by.
#include "platform/linux/posix_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/linux/writer_thread.h"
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

// Standard output on a disk file, with a writer thread: full blocks go there, after what the
// files hand over first (beforeOutput's `ordered`); a flush waits for them, and the file holds
// the text byte for byte, with nothing reserved past its end.
TEST(PosixStreams, BlocksForADiskFileGoToTheWriterThreadAndAFlushWaitsForThem) {
  testing_support::ScratchDirectory scratch("quillborrow-streams");
  scratch.put("screen.txt", "");
  const std::string path = (scratch.path() / "screen.txt").string();
  const int saved = ::dup(1);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ::dup2(fd, 1);
  ::close(fd);
  std::string sent;
  std::vector<bool> orders;
  {
    platform::WriterThread writer;
    platform::PosixStreams streams{platform::WakeDescriptor(), true, &writer};
    streams.beforeOutput([&](bool ordered) { orders.push_back(ordered); });
    for (int i = 0; sent.size() < 3u << 20; ++i) {
      const std::string line = "rivi " + std::to_string(i) + "\r\n";
      sent += line;
      streams.write(line);
    }
    streams.flush();
    struct stat st {};
    ::fstat(1, &st);
    EXPECT_EQ(static_cast<std::size_t>(st.st_size), sent.size());
    EXPECT_TRUE(streams.outputFailure().empty());
  }
  ::dup2(saved, 1);
  ::close(saved);
  EXPECT_TRUE(scratch.get("screen.txt") == sent);
  EXPECT_GE(std::count(orders.begin(), orders.end(), true), 5);  // six blocks, the last flushed
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_LE(static_cast<long long>(st.st_blocks) * 512, static_cast<long long>(sent.size()) + 8192)
      << "space stays reserved past the end of the text";
}

}  // namespace
