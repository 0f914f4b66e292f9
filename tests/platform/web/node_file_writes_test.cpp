// The Node build's file writes gathered into batches, against the same writes made one at a
// time: the same outcome for every write and the same file, also where the room runs short, a
// file-size limit is met, or a batch fails all the same.
#include "platform/web/node_file_writes.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <limits>
#include <string>
#include <vector>

#include "support/printers.h"
#include "support/scratch_directory.h"

namespace {

using platform::FileFailure;
using platform::FileRoom;
using platform::NodeFileWrites;

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

// A 512-byte write of the file service, numbered so that a doubled or lost one shows.
std::string buffer(int number) {
  std::string bytes = std::to_string(number) + ":";
  bytes.resize(510, static_cast<char>('a' + number % 26));
  return bytes + "\r\n";
}

// The process's file-size limit for a while, with SIGXFSZ ignored (as Node has it).
struct SizeLimit {
  rlimit saved{};
  struct sigaction action {};
  explicit SizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &action);
    set(bytes);
  }
  void set(rlim_t bytes) const {
    const rlimit lowered{bytes, saved.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~SizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &action, nullptr);
  }
};

struct Outcome {
  std::vector<std::pair<std::size_t, FileFailure>> writes;  // each write's count and failure
  std::string file;
  bool operator==(const Outcome&) const = default;
};

struct NodeFileWritesRun : ::testing::Test {
  testing_support::ScratchDirectory scratch{"quillborrow-node-writes"};

  // `count` numbered writes to a fresh file, gathered with `room` (none: one at a time), and a
  // flush at the end (its failure, if any, as the last outcome); `during` runs after each write.
  Outcome run(const char* name, int count, const FileRoom* room,
              const std::function<void(int)>& during = {}) {
    scratch.put(name, "");
    const std::string path = (scratch.path() / name).string();
    const int fd = ::open(path.c_str(), O_WRONLY);
    EXPECT_GE(fd, 0);
    NodeFileWrites::Settings settings;
    settings.batchBytes = 16 * 512;
    settings.spareBytes = 8 * 512;
    std::unique_ptr<NodeFileWrites> gathered;
    if (room != nullptr) {
      gathered = NodeFileWrites::start(fd, path, *room, settings);
      EXPECT_NE(gathered, nullptr);
    }
    Outcome outcome;
    for (int i = 0; i < count; ++i) {
      const std::string bytes = buffer(i);
      const platform::TransferResult put =
          gathered ? gathered->write(bytes.data(), bytes.size())
                   : platform::writeDescriptorFully(fd, bytes.data(), bytes.size());
      outcome.writes.emplace_back(put.count, put.failure);
      if (during) during(i);
      // A failed write ends the program's writing, as the file service raises it.
      if (put.failure != FileFailure::none) break;
    }
    if (gathered) {
      const platform::FileStatus flushed = gathered->flush();
      if (!flushed.ok()) outcome.writes.emplace_back(0, flushed.failure);
    }
    ::close(fd);
    outcome.file = scratch.get(name);
    return outcome;
  }
};

FileRoom roomOf(std::uint64_t freeBytes, std::uint64_t limit) {
  FileRoom room;
  room.freeBytes = [freeBytes](const std::string&) { return std::optional(freeBytes); };
  room.sizeLimit = [limit] { return std::optional(limit); };
  return room;
}

TEST_F(NodeFileWritesRun, EveryWriteEndsAsItWouldOneAtATime) {
  const struct Case {
    const char* name;
    std::uint64_t freeBytes;  // as the host tells it
    rlim_t limit;             // the real file-size limit, also as the host tells it
    int writes;
  } cases[] = {
      {"room enough", 1u << 30, RLIM_INFINITY, 300},
      {"the room runs short part-way", 8 * 512 + 50 * 512, RLIM_INFINITY, 300},
      {"no room from the start", 100, RLIM_INFINITY, 40},
      {"a limit of whole writes", 1u << 30, 64 * 512, 300},
      {"a limit that is not", 1u << 30, 100000, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SizeLimit limit(c.limit);
    const FileRoom room = roomOf(c.freeBytes, c.limit == RLIM_INFINITY ? kNoLimit : c.limit);
    const Outcome direct = run("direct.txt", c.writes, nullptr);
    const Outcome gathered = run("gathered.txt", c.writes, &room);
    EXPECT_EQ(gathered.writes, direct.writes);
    EXPECT_EQ(gathered.file.size(), direct.file.size());
    EXPECT_TRUE(gathered.file == direct.file);
  }
}

// Held until the batch is full: the file grows a batch at a time, never past the writes made.
TEST_F(NodeFileWritesRun, HeldUntilTheBatchIsFullOrFlushed) {
  const FileRoom room = roomOf(1u << 30, kNoLimit);
  std::vector<std::uintmax_t> sizes;
  const std::string path = (scratch.path() / "out.txt").string();
  run("out.txt", 40, &room, [&](int) { sizes.push_back(std::filesystem::file_size(path)); });
  ASSERT_EQ(sizes.size(), 40u);
  EXPECT_EQ(sizes[15], 0u);         // sixteen writes held
  EXPECT_EQ(sizes[16], 16u * 512);  // the seventeenth sends them
  EXPECT_EQ(sizes[39], 32u * 512);
  EXPECT_EQ(std::filesystem::file_size(path), 40u * 512);  // and the flush the rest
}

// Where the host cannot say how much room there is, or the file is not written at its end,
// the writes go to it one at a time.
TEST_F(NodeFileWritesRun, WithoutWhatTheRoomIsOrAtTheEndOfTheDataTheFileIsWrittenAtOnce) {
  const std::string old = (scratch.path() / "old.txt").string();
  FileRoom unknown = roomOf(1u << 30, kNoLimit);
  unknown.sizeLimit = [] { return std::optional<std::uint64_t>(); };
  const FileRoom known = roomOf(1u << 30, kNoLimit);
  const struct {
    const char* what;
    int flags;
    const FileRoom* room;
    bool gathered;
  } cases[] = {
      {"at the end", O_WRONLY | O_TRUNC, &known, true},
      {"over existing data", O_WRONLY, &known, false},
      {"an append", O_WRONLY | O_APPEND, &known, false},
      {"no limit known", O_WRONLY | O_TRUNC, &unknown, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch.put("old.txt", std::string(1000, 'o'));
    const int fd = ::open(old.c_str(), c.flags);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(NodeFileWrites::start(fd, old, *c.room, {}) != nullptr, c.gathered);
    ::close(fd);
  }
}

// A batch that fails all the same (the limit lowered after the writes were held): its writes
// made again one at a time, the file keeps what they would have stored, the failure is the
// write's that sent the batch, and the rest goes to the file at once.
TEST_F(NodeFileWritesRun, AFailedBatchIsMadeAgainOneWriteAtATime) {
  const SizeLimit limit(RLIM_INFINITY);
  const FileRoom room = roomOf(1u << 30, kNoLimit);
  const Outcome gathered = run("out.txt", 40, &room, [&](int i) {
    if (i == 10) limit.set(2000);  // three whole writes and part of a fourth
  });
  std::vector<std::pair<std::size_t, FileFailure>> expected(16, {512, FileFailure::none});
  expected.emplace_back(0, FileFailure::noRoom);  // the seventeenth sends the batch
  EXPECT_EQ(gathered.writes, expected);
  std::string first;
  for (int i = 0; i < 4; ++i) first += buffer(i);
  EXPECT_TRUE(gathered.file == first.substr(0, 2000)) << gathered.file.size();
}

// A file system that refuses a large write whole once the file passes `gRefuseLargePast`,
// while 512-byte writes still fit up to `gFullAt` (as ext4 may when nearly full).
std::uint64_t gRefuseLargePast = 0;
std::uint64_t gFullAt = 0;
ssize_t nearlyFull(int fd, const void* data, std::size_t size) {
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (size > 512 && static_cast<std::uint64_t>(at) + size > gRefuseLargePast) {
    errno = ENOSPC;
    return -1;
  }
  if (static_cast<std::uint64_t>(at) + size > gFullAt) {
    errno = ENOSPC;
    return -1;
  }
  return ::write(fd, data, size);
}

TEST_F(NodeFileWritesRun, ABatchRefusedWholeKeepsTheWritesThatFitOneAtATime) {
  gRefuseLargePast = 20 * 512;
  gFullAt = 21 * 512;
  scratch.put("out.txt", "");
  const std::string path = (scratch.path() / "out.txt").string();
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  NodeFileWrites::Settings settings;
  settings.batchBytes = 16 * 512;
  settings.spareBytes = 0;
  settings.write = nearlyFull;
  const auto gathered = NodeFileWrites::start(fd, path, roomOf(1u << 30, kNoLimit), settings);
  ASSERT_NE(gathered, nullptr);
  std::string expected;
  std::vector<std::pair<std::size_t, FileFailure>> outcomes;
  for (int i = 0; i < 40; ++i) {
    const std::string bytes = buffer(i);
    const platform::TransferResult put = gathered->write(bytes.data(), bytes.size());
    outcomes.emplace_back(put.count, put.failure);
    if (put.failure != FileFailure::none) break;
    expected += bytes;
  }
  // The first batch (sixteen writes) fits; the second is refused whole when the thirty-third
  // would send it, and made again one at a time: five fit, the sixth is the failure.
  std::vector<std::pair<std::size_t, FileFailure>> wanted(32, {512, FileFailure::none});
  wanted.emplace_back(0, FileFailure::noRoom);
  EXPECT_EQ(outcomes, wanted);
  EXPECT_TRUE(scratch.get("out.txt") == expected.substr(0, 21 * 512));
  EXPECT_EQ(gathered->heldBytes(), 0u);
  EXPECT_TRUE(gathered->writingDirectly());
  ::close(fd);
}

}  // namespace
