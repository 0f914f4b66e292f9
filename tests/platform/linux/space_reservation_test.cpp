// Space reserved ahead of the writes at the end of a real file: how far ahead it reaches.
#include "platform/linux/space_reservation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "support/scratch_directory.h"

namespace {

constexpr off_t kStep = off_t{1} << 20;

// The bytes the disk keeps for the file past its size.
long long allocatedPastTheEnd(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  return static_cast<long long>(st.st_blocks) * 512 - st.st_size;
}

// However the writes run ahead of what the file holds (the bytes held back to be written in
// one batch), a reservation never ends more than a step past the file's end, unless the writes
// to be covered reach further; so a killed program leaves at most a step allocated.
TEST(SpaceReservation, ReachesAtMostAStepPastTheFilesEnd) {
  testing_support::ScratchDirectory scratch{"quillborrow-reservation"};
  const std::string path = (scratch.path() / "file").string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  std::optional<platform::SpaceReservation> reservation =
      platform::SpaceReservation::start(fd, 0, {.stepBytes = kStep, .spareBytes = 0});
  ASSERT_TRUE(reservation.has_value());
  ASSERT_TRUE(reservation->cover(256 * 1024));
  EXPECT_EQ(reservation->reservedEnd(), kStep);
  // Nothing written yet: the next writes are covered, and no more.
  ASSERT_TRUE(reservation->cover(kStep + 512));
  EXPECT_EQ(reservation->reservedEnd(), kStep + 512);
  // Writes that reach further are covered to their end.
  ASSERT_TRUE(reservation->cover(2 * kStep));
  EXPECT_EQ(reservation->reservedEnd(), 2 * kStep);
  // With the file grown, a step past its end again.
  const std::string written(static_cast<std::size_t>(2 * kStep), 'x');
  ASSERT_EQ(::write(fd, written.data(), written.size()), static_cast<ssize_t>(written.size()));
  ASSERT_TRUE(reservation->cover(2 * kStep + 512));
  EXPECT_EQ(reservation->reservedEnd(), 3 * kStep);
  const long long past = allocatedPastTheEnd(fd);
  EXPECT_GT(past, 0) << "nothing was reserved on this file system";
  EXPECT_LE(past, kStep);
  reservation->release();
  EXPECT_LE(allocatedPastTheEnd(fd), 4096);
  ::close(fd);
}

}  // namespace
