#include "platform/web/page_file_writes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/printers.h"

namespace {

using platform::FileFailure;
using platform::PageFileWrites;

// One file of the page's, with a quota: a write or a growth past `room` is refused whole, as
// the browser refuses them; `failWrites` writes from now on fail as a device error.
class QuotaFile : public platform::PageFiles {
 public:
  explicit QuotaFile(std::uint64_t room) : room_(room) {}
  int take() override { return 0; }
  platform::TransferResult write(int, std::uint64_t at, const char* bytes,
                                 std::size_t size) override {
    ++writes;
    if (failWrites > 0) {
      --failWrites;
      return {0, FileFailure::deviceError, "broken"};
    }
    if (failSecond && at == 512) return {0, FileFailure::deviceError, "broken"};
    if (at + size > std::max<std::uint64_t>(room_, data.size()))
      return {0, FileFailure::noRoom, "full"};
    // Within the room, so within what a string holds on every target.
    const auto from = static_cast<std::size_t>(at);
    if (data.size() < from + size) data.resize(from + size, '\0');
    data.replace(from, size, bytes, size);
    return {size, FileFailure::none, {}};
  }
  // What the storage says it has left: less than it has, or, with `overstated`, more.
  std::uint64_t room() override {
    const std::uint64_t left = data.size() < room_ ? room_ - data.size() : 0;
    return left + overstated;
  }
  platform::FileStatus resize(int, std::uint64_t size) override {
    if (size > room_ && size > data.size()) return {FileFailure::noRoom, "full"};
    data.resize(static_cast<std::size_t>(size), '\0');
    return {};
  }
  std::uint64_t overstated = 0;
  bool failSecond = false;  // a write at the second block fails
  void handOver(int, std::string_view, std::uint64_t) override {}

  std::string data;
  int writes = 0;
  int failWrites = 0;

 private:
  std::uint64_t room_;
};

std::string block(int n) {
  std::string bytes(512, static_cast<char>('a' + n % 26));
  bytes[0] = static_cast<char>(n & 0xFF);
  return bytes;
}

TEST(PageFileWrites, BuffersGoToThePageInBatchesAndTheFileEndsWhereTheWritesDo) {
  QuotaFile page(1u << 30);
  PageFileWrites writes(page, 0, 0);
  std::string expected;
  for (int n = 0; n < 5000; ++n) {
    const std::string bytes = block(n);
    ASSERT_EQ(writes.write(bytes.data(), bytes.size()).count, 512u);
    expected += bytes;
  }
  writes.write("tail", 4);
  expected += "tail";
  EXPECT_LE(page.writes, 3);  // 2.5 MB in batches of a MiB
  EXPECT_TRUE(writes.flush().ok());
  EXPECT_EQ(writes.heldBytes(), 0u);
  EXPECT_EQ(writes.finish(), expected.size());
  EXPECT_EQ(page.data, expected);
}

// Writes 512-byte buffers until one is refused, batched or one at a time: the failing buffer,
// its failure and the file left.
struct Outcome {
  int failedAt = -1;
  FileFailure failure = FileFailure::none;
  std::string file;
  bool operator==(const Outcome&) const = default;
};

Outcome fill(std::uint64_t room, bool batched) {
  QuotaFile page(room);
  PageFileWrites writes(page, 0, 0);
  Outcome outcome;
  for (int n = 0; n < 10000 && outcome.failedAt < 0; ++n) {
    const std::string bytes = block(n);
    const platform::TransferResult put =
        batched ? writes.write(bytes.data(), bytes.size())
                : page.write(0, static_cast<std::uint64_t>(n) * 512, bytes.data(), bytes.size());
    if (put.failure != FileFailure::none) {
      outcome.failedAt = n;
      outcome.failure = put.failure;
    }
  }
  if (batched) writes.finish();
  outcome.file = page.data;
  return outcome;
}

TEST(PageFileWrites, AFullQuotaFailsAtTheWriteAndLeavesTheFileOfWritesMadeOneAtATime) {
  for (const std::uint64_t room : {0ull, 511ull, 512ull, 100'000ull, (1ull << 20) - 1, 1ull << 20,
                                   (1ull << 20) + 700, 3'500'000ull}) {
    SCOPED_TRACE(room);
    const Outcome direct = fill(room, false);
    const Outcome batched = fill(room, true);
    EXPECT_EQ(batched.failedAt, direct.failedAt);
    EXPECT_EQ(batched.failure, FileFailure::noRoom);
    EXPECT_EQ(batched.file.size(), direct.file.size());
    EXPECT_TRUE(batched.file == direct.file);
    EXPECT_EQ(batched.file.size() % 512, 0u);
  }
}

TEST(PageFileWrites, ABatchThatFindsTheStorageTakenMeanwhileKeepsItsWholeWrites) {
  // The storage said it had a megabyte more than it had: the batch fails, and is made again one
  // write at a time up to the first that does not fit.
  for (const std::uint64_t room : {3000ull, 100'000ull, 2'000'000ull}) {
    SCOPED_TRACE(room);
    QuotaFile page(room);
    page.overstated = 1u << 20;
    PageFileWrites writes(page, 0, 0);
    int failedAt = -1;
    for (int n = 0; n < 10000 && failedAt < 0; ++n) {
      const std::string bytes = block(n);
      if (writes.write(bytes.data(), bytes.size()).failure == FileFailure::noRoom) failedAt = n;
    }
    ASSERT_GE(failedAt, 0);
    const std::uint64_t size = writes.finish();
    EXPECT_EQ(size, room / 512 * 512);
    EXPECT_EQ(page.data.size(), size);
    EXPECT_TRUE(page.data == fill(room, false).file);
  }
}

TEST(PageFileWrites, AFailedBatchIsMadeAgainWriteByWriteUpToTheFirstThatFails) {
  struct Case {
    const char* what;
    int failures;         // writes refused from the batch's on
    std::size_t kept;     // blocks the file keeps
    FileFailure failure;  // what the write that sent the batch reports
  };
  const Case cases[] = {
      {"a failure that passes", 1, 5, FileFailure::none},
      {"a failure of the batch and of its second write", 3, 1, FileFailure::deviceError},
      {"a failure that stays", 100, 0, FileFailure::deviceError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QuotaFile page(1u << 30);
    PageFileWrites::Settings small;
    small.batchBytes = 2048;
    PageFileWrites writes(page, 0, 0, small);
    std::string expected;
    for (int n = 0; n < 4; ++n) {
      const std::string bytes = block(n);
      writes.write(bytes.data(), bytes.size());
      expected += bytes;
    }
    EXPECT_EQ(page.writes, 0);  // all four held
    // The batch fails, then (in the second case) its first write goes and its second fails.
    page.failWrites = c.failures == 3 ? 1 : c.failures;
    if (c.failures == 3) page.failSecond = true;
    const std::string fifth = block(4);
    const platform::TransferResult put = writes.write(fifth.data(), fifth.size());
    EXPECT_EQ(put.failure, c.failure);
    EXPECT_EQ(put.count, c.failure == FileFailure::none ? 512u : 0u);
    expected += fifth;
    page.failWrites = 0;
    page.failSecond = false;
    EXPECT_EQ(writes.finish(), c.kept * 512);
    EXPECT_EQ(page.data, expected.substr(0, c.kept * 512));
  }
}

TEST(PageFileWrites, CuttingDropsWhatIsHeldAndWhatWasThere) {
  QuotaFile page(1u << 30);
  page.data = "what was there";
  PageFileWrites writes(page, 0, page.data.size());
  EXPECT_EQ(writes.size(), 14u);
  writes.write("abc", 3);
  EXPECT_TRUE(writes.cut().ok());
  EXPECT_EQ(writes.size(), 0u);
  EXPECT_EQ(writes.finish(), 0u);
  EXPECT_EQ(page.data, "");
}

}  // namespace
