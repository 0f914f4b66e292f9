// Reading a real directory as the POSIX hosts list one.
#include "platform/posix/directory_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/scratch_directory.h"

namespace {

using Entries = std::vector<std::pair<std::string, bool>>;

Entries sorted(const std::vector<platform::DirectoryEntry>& entries) {
  Entries out;
  for (const auto& e : entries) out.emplace_back(e.name, e.directory);
  std::sort(out.begin(), out.end());
  return out;
}

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// Every entry once, under its code page 437 name, a link a directory when it leads to one; "."
// and "..", and a name the program could not spell, are not listed.
TEST(DirectoryListing, ListsTheEntriesAsTheProgramNamesThem) {
  const testing_support::ScratchDirectory scratch;
  const std::filesystem::path& root = scratch.path();
  scratch.put("a.txt", "a");
  scratch.put("sub/inner.txt", "i");
  scratch.put("p\xc3\xa4.txt", "");      // UTF-8 on the host, 0x84 in the program
  scratch.put("x\xe2\x82\xac.txt", "");  // the euro sign: no code page 437 form
  std::filesystem::create_symlink("sub", root / "toSub");
  std::filesystem::create_symlink("a.txt", root / "toFile");
  std::filesystem::create_symlink("nothing", root / "dangling");

  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const platform::DirectoryListing listing = platform::readDirectory(fd);
  EXPECT_EQ(listing.error, 0);
  EXPECT_FALSE(isOpen(fd));
  const Entries expected = {{"a.txt", false}, {"dangling", false}, {"p\x84.txt", false},
                            {"sub", true},    {"toFile", false},   {"toSub", true}};
  EXPECT_EQ(sorted(listing.entries), expected);
}

// What is not a directory is a failure with its errno value, and the descriptor is closed.
TEST(DirectoryListing, AFileIsNoDirectory) {
  const testing_support::ScratchDirectory scratch;
  scratch.put("a.txt", "a");
  const int fd = ::open((scratch.path() / "a.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const platform::DirectoryListing listing = platform::readDirectory(fd);
  EXPECT_EQ(listing.error, ENOTDIR);
  EXPECT_TRUE(listing.entries.empty());
  EXPECT_FALSE(isOpen(fd));
}

// A directory whose reading fails is a failure with its errno value, never an empty directory:
// here one open only as a path, which fdopendir takes and every read refuses (EBADF), as a
// program with 32-bit file offsets has every read refused with EOVERFLOW on a file system that
// hands out 64-bit positions.
TEST(DirectoryListing, AReadThatFailsIsAFailureNotAnEmptyDirectory) {
  const testing_support::ScratchDirectory scratch;
  scratch.put("a.txt", "a");
  const int fd = ::open(scratch.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const platform::DirectoryListing listing = platform::readDirectory(fd);
  EXPECT_EQ(listing.error, EBADF);
  EXPECT_TRUE(listing.entries.empty());
  EXPECT_FALSE(isOpen(fd));
}

}  // namespace
