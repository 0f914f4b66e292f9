// Writes to real files gathered behind the handle: what is held back and when it reaches the
// file, which files are written directly, appends, existing data, and a batch that fails.
#include "platform/linux/write_behind.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/linux/host_reason.h"
#include "platform/linux/linux_file_system.h"
#include "support/printers.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using platform::FileFailure;
using platform::FileWrites;
using platform::LinuxFileSystem;
using platform::WriteBehind;

struct WriteBehindFiles : ::testing::Test {
  testing_support::ScratchDirectory scratch{"quillborrow-behind"};
  const fs::path& root = scratch.path();

  void put(const std::string& name, const std::string& bytes) { scratch.put(name, bytes); }
  std::string get(const std::string& name) { return scratch.get(name); }
  std::uintmax_t sizeOf(const std::string& name) { return fs::file_size(root / name); }
  long long allocated(const std::string& name) {
    struct stat st {};
    return ::stat((root / name).c_str(), &st) == 0 ? static_cast<long long>(st.st_blocks) * 512
                                                   : -1;
  }
};

// A 512-byte buffer of the file service, numbered so that a doubled or lost one shows.
std::string buffer(int number) {
  std::string bytes = std::to_string(number) + ":";
  bytes.resize(510, static_cast<char>('a' + number % 26));
  return bytes + "\r\n";
}

TEST_F(WriteBehindFiles, HeldUntilTheBatchIsFullOrFlushedThenTheSameBytesAsDirectWrites) {
  for (const FileWrites writes : {FileWrites::direct, FileWrites::writeBehind}) {
    const bool behind = writes == FileWrites::writeBehind;
    SCOPED_TRACE(behind ? "write-behind" : "direct");
    const std::string name = behind ? "behind.txt" : "direct.txt";
    put(name, "");
    LinuxFileSystem host(root.c_str(), {}, LinuxFileSystem::Containment::kernel, writes);
    const platform::OpenResult opened = host.openWrite(name);
    ASSERT_TRUE(opened.ok());
    std::string expected;
    for (int i = 0; i < 100; ++i) {
      expected += buffer(i);
      EXPECT_EQ(host.write(opened.handle, expected.data() + i * 512, 512).count, 512u);
    }
    EXPECT_EQ(sizeOf(name), behind ? 0u : expected.size());
    host.flushAll();
    EXPECT_EQ(sizeOf(name), expected.size());
    // A whole batch goes out at once when the next write finds no room.
    const std::size_t batch = platform::WriteBehind::Settings{}.batchBytes;
    const int last = 100 + static_cast<int>(batch / 512) + 88;
    for (int i = 100; i < last; ++i) {
      expected += buffer(i);
      EXPECT_EQ(host.write(opened.handle, expected.data() + i * 512, 512).count, 512u);
    }
    EXPECT_EQ(sizeOf(name), behind ? 100u * 512 + batch : expected.size());
    expected += "the end\r\n";
    EXPECT_EQ(host.write(opened.handle, expected.data() + last * 512, 9).count, 9u);
    EXPECT_TRUE(host.flush(opened.handle).ok());
    host.close(opened.handle);
    EXPECT_TRUE(get(name) == expected);
    // What was reserved ahead and not used is given back.
    EXPECT_LE(allocated(name), static_cast<long long>(expected.size()) + 8192);
  }
}

TEST_F(WriteBehindFiles, OnlyARegularFileWrittenAtTheEndOfItsDataIsWrittenBehind) {
  put("fresh.txt", "");
  put("existing.txt", std::string(1000, 'x'));
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::function<int()> open;
    bool behind;
  };
  const std::string at = root.string() + "/";
  const Case cases[] = {
      {"a fresh file", [&] { return ::open((at + "fresh.txt").c_str(), O_WRONLY); }, true},
      {"an append", [&] { return ::open((at + "existing.txt").c_str(), O_WRONLY | O_APPEND); },
       true},
      {"over existing data", [&] { return ::open((at + "existing.txt").c_str(), O_WRONLY); },
       false},
      {"read-only", [&] { return ::open((at + "fresh.txt").c_str(), O_RDONLY); }, false},
      {"a FIFO", [&] { return ::open((at + "pipe").c_str(), O_RDWR); }, false},
      {"a character device", [] { return ::open("/dev/null", O_WRONLY); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = c.open();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(WriteBehind::start(fd) != nullptr, c.behind);
    ::close(fd);
  }
}

// An append lands after the data that is there; a file written over without being cut keeps
// its length, exactly as with direct writes.
TEST_F(WriteBehindFiles, AppendsAndWritesOverExistingDataEndAsDirectWrites) {
  const std::string old(3 << 20, 'o');
  std::string added;
  for (int i = 0; i < 2800; ++i) added += buffer(i);
  for (const FileWrites writes : {FileWrites::direct, FileWrites::writeBehind}) {
    SCOPED_TRACE(writes == FileWrites::writeBehind ? "write-behind" : "direct");
    put("append.txt", old.substr(0, 1000));
    put("over.txt", old);
    LinuxFileSystem host(root.c_str(), {}, LinuxFileSystem::Containment::kernel, writes);
    const int append = ::open((root / "append.txt").c_str(), O_WRONLY | O_APPEND);
    const platform::OpenResult over = host.openWrite("over.txt");
    ASSERT_GE(append, 0);
    ASSERT_TRUE(over.ok());
    for (int i = 0; i < 2800; ++i) {
      EXPECT_EQ(host.write(append, added.data() + i * 512, 512).count, 512u);
      EXPECT_EQ(host.write(over.handle, added.data() + i * 512, 512).count, 512u);
    }
    host.close(append);
    host.close(over.handle);
    EXPECT_TRUE(get("append.txt") == old.substr(0, 1000) + added);
    EXPECT_EQ(sizeOf("over.txt"), old.size());
    EXPECT_TRUE(get("over.txt") == added + old.substr(added.size()));
  }
}

// A batch that the host refuses part-way (here a file-size limit lowered after the space was
// reserved): the file keeps the whole writes that were stored, the failure is the write's that
// sent the batch out, and the rest is tried again at the next flush, never written twice.
TEST_F(WriteBehindFiles, AFailedBatchKeepsItsWholeWritesAndIsTriedAgain) {
  struct Restore {
    rlimit limit{};
    struct sigaction action {};
    Restore() {
      ::getrlimit(RLIMIT_FSIZE, &limit);
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      ::sigaction(SIGXFSZ, &ignore, &action);
    }
    ~Restore() {
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::sigaction(SIGXFSZ, &action, nullptr);
    }
  } restore;
  const auto lowerLimit = [&](rlim_t bytes) {
    const rlimit lowered{bytes, restore.limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
  };

  put("out.txt", "");
  const int fd = ::open((root / "out.txt").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  WriteBehind::Settings settings;
  settings.batchBytes = 8 * 512;
  settings.stepBytes = 64 * 1024;
  const auto behind = WriteBehind::start(fd, settings);
  ASSERT_NE(behind.get(), nullptr);
  std::string expected;
  for (int i = 0; i < 8; ++i) {
    expected += buffer(i);
    const auto taken = behind->write(expected.data() + i * 512, 512);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->count, 512u);
  }
  EXPECT_EQ(sizeOf("out.txt"), 0u);

  lowerLimit(2000);  // three whole buffers and part of a fourth
  const std::string ninth = buffer(8);
  const auto refused = behind->write(ninth.data(), 512);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->count, 0u);
  EXPECT_EQ(refused->failure, FileFailure::noRoom);
  EXPECT_EQ(refused->reason, platform::hostReason(EFBIG));  // the diagnostic quotes the host
  EXPECT_TRUE(get("out.txt") == expected.substr(0, 3 * 512));
  EXPECT_EQ(behind->heldBytes(), 5u * 512);
  const platform::FileStatus again = behind->flush();
  EXPECT_EQ(again.failure, FileFailure::noRoom);
  EXPECT_EQ(again.reason, platform::hostReason(EFBIG));
  EXPECT_TRUE(get("out.txt") == expected.substr(0, 3 * 512));

  lowerLimit(RLIM_INFINITY);
  EXPECT_TRUE(behind->flush().ok());
  EXPECT_TRUE(get("out.txt") == expected);
  // From here on the caller writes directly.
  EXPECT_TRUE(behind->writingDirectly());
  EXPECT_FALSE(behind->write(ninth.data(), 512).has_value());
  behind->finish();
  ::close(fd);
  EXPECT_LE(allocated("out.txt"), static_cast<long long>(expected.size()) + 8192);
}

}  // namespace
