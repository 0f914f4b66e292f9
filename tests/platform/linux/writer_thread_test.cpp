// Writes made on a thread of their own: in the order they were handed over, each with its own
// outcome, and with no signal taken there.
#include "platform/linux/writer_thread.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using platform::WriterThread;

std::set<std::string> tasks() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The blocked signals of a task of this process, as /proc shows them (a hexadecimal mask).
unsigned long long blockedSignals(const std::string& task) {
  std::ifstream status("/proc/self/task/" + task + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("SigBlk:")) return std::stoull(line.substr(7), nullptr, 16);
  }
  return 0;
}

// Two callers, each waiting for its own writes, with more on their way together than the
// thread holds at once: every write is made once, in the order handed over, and each outcome
// reaches its own caller.
TEST(WriterThread, WritesInTheOrderHandedOverEachWithItsOutcome) {
  testing_support::ScratchDirectory scratch("quillborrow-writer");
  scratch.put("out.txt", "");
  scratch.put("read-only.txt", "");
  const int fd = ::open((scratch.path() / "out.txt").c_str(), O_WRONLY);
  const int readOnly = ::open((scratch.path() / "read-only.txt").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_GE(readOnly, 0);
  std::vector<std::string> blocks;
  blocks.reserve(1000);
  for (int i = 0; i < 1000; ++i) blocks.push_back(std::to_string(i) + std::string(i % 97, 'x'));
  std::string expected;
  {
    WriterThread writer;
    struct Caller {
      std::vector<WriterThread::Ticket> tickets;
      std::vector<platform::WriteOutcome> outcomes = std::vector<platform::WriteOutcome>(1000);
      std::size_t waited = 0;
    } callers[2];
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      Caller& caller = callers[i % 3 == 0 ? 1 : 0];
      // Each caller has up to three of its own on their way before it waits for the oldest.
      if (caller.tickets.size() - caller.waited == 3) writer.wait(caller.tickets[caller.waited++]);
      caller.tickets.push_back(writer.post(fd, blocks[i], caller.outcomes[caller.tickets.size()]));
      expected += blocks[i];
    }
    for (Caller& caller : callers) {
      for (; caller.waited < caller.tickets.size(); ++caller.waited) {
        writer.wait(caller.tickets[caller.waited]);
      }
      for (std::size_t i = 0; i < caller.tickets.size(); ++i) {
        EXPECT_EQ(caller.outcomes[i].error, 0);
        EXPECT_GT(caller.outcomes[i].written, 0u);
      }
    }
    platform::WriteOutcome refused;
    writer.wait(writer.post(readOnly, "refused", refused));
    EXPECT_EQ(refused.error, EBADF);
    EXPECT_EQ(refused.written, 0u);
    platform::WriteOutcome after;
    writer.wait(writer.post(fd, "after", after));
    EXPECT_EQ(after.error, 0);
    EXPECT_EQ(after.written, 5u);
    expected += "after";
  }
  ::close(fd);
  ::close(readOnly);
  EXPECT_TRUE(scratch.get("out.txt") == expected);
}

// A stop signal must reach the program's own thread, whose waits it cuts short.
TEST(WriterThread, TakesNoSignals) {
  testing_support::ScratchDirectory scratch("quillborrow-writer");
  scratch.put("out.txt", "");
  const int fd = ::open((scratch.path() / "out.txt").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::set<std::string> before = tasks();
  WriterThread writer;
  platform::WriteOutcome outcome;
  writer.wait(writer.post(fd, "x", outcome));
  std::vector<std::string> added;
  for (const std::string& task : tasks()) {
    if (before.count(task) == 0) added.push_back(task);
  }
  ASSERT_EQ(added.size(), 1u) << "the writer is one thread, started by the first write";
  const unsigned long long blocked = blockedSignals(added.front());
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGQUIT, SIGALRM, SIGUSR1}) {
    EXPECT_NE(blocked & (1ull << (signal - 1)), 0u) << "signal " << signal << " is not blocked";
  }
  // The program's thread takes them as before.
  sigset_t mine;
  ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &mine), 0);
  EXPECT_EQ(sigismember(&mine, SIGTERM), 0);
  ::close(fd);
}

}  // namespace
