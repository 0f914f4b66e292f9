#include "platform/linux/descriptor_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/pipe.h"

namespace {

using platform::WakeDescriptor;
using platform::writeDescriptor;
using platform::WriteOutcome;
using platform::WriteRule;
using testing_support::Pipe;

// What the stand-in write(2) does, call by call: store up to `bytes` of what it is given, or
// fail with `error` (bytes < 0).
struct Step {
  ssize_t bytes;
  int error = 0;
};
std::vector<Step> gSteps;
std::size_t gNext = 0;
std::string gStored;

ssize_t scriptedWrite(int, const void* data, std::size_t size) {
  const Step step = gNext < gSteps.size() ? gSteps[gNext++] : Step{1 << 20};
  if (step.bytes < 0) {
    errno = step.error;
    return -1;
  }
  const std::size_t stored = std::min(size, static_cast<std::size_t>(step.bytes));
  gStored.append(static_cast<const char*>(data), stored);
  return static_cast<ssize_t>(stored);
}

// Where the writers differ: interruptions, writes that store nothing, refusals, a descriptor
// that takes nothing now. Each case from a write(2) that follows a script.
TEST(DescriptorWriter, ShortWritesInterruptionsAndRefusalsByTheRule) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    WriteRule rule;
    bool stopRequested;
    std::size_t written;
    int error;
    bool gaveUp;
    bool full;
  };
  const WriteRule giveUp{.giveUpWhenInterrupted = true};
  const WriteRule noWait{.wait = false};
  const WriteRule noRoom{.storedNothing = ENOSPC};
  const Case cases[] = {
      {"short writes are taken up", {{3}, {1}, {2}, {100}}, {}, false, 10, 0, false, false},
      {"an interruption is taken up", {{4}, {-1, EINTR}, {100}}, {}, false, 10, 0, false, false},
      {"... also after a stop request by a descriptor that never waits in write()",
       {{4}, {-1, EINTR}, {100}},
       {},
       true,
       10,
       0,
       false,
       false},
      {"... by one that does, only while no stop request has come",
       {{4}, {-1, EINTR}, {100}},
       giveUp,
       false,
       10,
       0,
       false,
       false},
      {"an interruption after a stop request gives the rest up",
       {{4}, {-1, EINTR}, {100}},
       giveUp,
       true,
       4,
       0,
       true,
       false},
      {"a write that stores nothing is an I/O error", {{4}, {0}}, {}, false, 4, EIO, false, false},
      {"... or, for a disk file, no room", {{4}, {0}}, noRoom, false, 4, ENOSPC, false, false},
      {"a refusal ends the write", {{6}, {-1, EPIPE}}, {}, false, 6, EPIPE, false, false},
      {"a descriptor that takes nothing now, without waiting",
       {{2}, {-1, EAGAIN}},
       noWait,
       false,
       2,
       0,
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gSteps = c.steps;
    gNext = 0;
    gStored.clear();
    Pipe wake;
    if (c.stopRequested) wake.put();
    const WriteOutcome outcome =
        writeDescriptor(-1, "0123456789", WakeDescriptor(wake.readEnd()), c.rule, scriptedWrite);
    EXPECT_EQ(outcome.written, c.written);
    EXPECT_EQ(gStored, std::string("0123456789").substr(0, c.written));
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(outcome.gaveUp, c.gaveUp);
    EXPECT_EQ(outcome.full, c.full);
  }
}

using Clock = std::chrono::steady_clock;

long millisecondsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A reader that takes nothing: once a stop request has come (or from the start, for the
// emergency writes) it gets the rule's grace, then the rest is given up; what the pipe took
// stays written.
TEST(DescriptorWriter, AReaderThatTakesNothingGetsTheGraceAfterAStopRequest) {
  struct Case {
    const char* what;
    WriteRule rule;
    bool stopRequested;
  };
  const Case cases[] = {
      {"a pipe's reader", {}, true},
      {"a terminal", {.graceMs = platform::kTerminalGraceMs}, true},
      {"an emergency write", {.graceMs = platform::kTerminalGraceMs, .stopping = true}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pipe out(O_NONBLOCK);
    Pipe wake;
    if (c.stopRequested) wake.put();
    const std::string bytes(out.capacity() + 4096, 'a');
    const Clock::time_point start = Clock::now();
    const WriteOutcome outcome =
        writeDescriptor(out.writeEnd(), bytes, WakeDescriptor(wake.readEnd()), c.rule);
    EXPECT_GE(millisecondsSince(start), c.rule.graceMs);
    EXPECT_TRUE(outcome.gaveUp);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_EQ(outcome.written, out.capacity());
  }
}

// The reader of a pipe that goes on reading slowly, played in the writer's own thread: each
// time the writer finds the pipe full after it has seen the stop request, the reader lets
// `gReaderPause` pass and takes a page, before the writer waits. However a loaded machine
// shares its time, every wait of the writer's then finds room within the grace, while the
// reading lasts many graces in all.
int gReadEnd = -1;
int gFullWrites = 0;
std::chrono::milliseconds gReaderPause{20};
std::string gReceived;

ssize_t writeToASlowReader(int fd, const void* data, std::size_t size) {
  const ssize_t n = ::write(fd, data, size);
  // The first time the pipe is full the writer has not yet looked at the stop request: its
  // wait finds the request, and the grace starts.
  if (n < 0 && errno == EAGAIN && gFullWrites++ > 0) {
    std::this_thread::sleep_for(gReaderPause);
    char page[4096];
    const ssize_t taken = ::read(gReadEnd, page, sizeof page);
    if (taken > 0) gReceived.append(page, static_cast<std::size_t>(taken));
    errno = EAGAIN;
  }
  return n;
}

// The grace is for a reader that takes nothing: one that goes on reading after the stop
// request gets everything, however long that takes in all.
TEST(DescriptorWriter, AReaderThatGoesOnReadingGetsEverything) {
  Pipe out(O_NONBLOCK);
  Pipe wake;
  wake.put();
  const std::size_t size = out.capacity() * 4;
  gReadEnd = out.readEnd();
  gFullWrites = 0;
  gReceived.clear();
  const WriteRule rule;
  const Clock::time_point start = Clock::now();
  const WriteOutcome outcome =
      writeDescriptor(out.writeEnd(), std::string(size, 'b'), WakeDescriptor(wake.readEnd()), rule,
                      writeToASlowReader);
  // The reading lasted many graces: a grace counted from the stop request would have ended it.
  EXPECT_GT(millisecondsSince(start), 4 * rule.graceMs);
  char chunk[65536];
  for (ssize_t n; (n = ::read(out.readEnd(), chunk, sizeof chunk)) > 0;) {
    gReceived.append(chunk, static_cast<std::size_t>(n));
  }
  EXPECT_FALSE(outcome.gaveUp);
  EXPECT_EQ(outcome.error, 0);
  EXPECT_EQ(outcome.written, size);
  EXPECT_EQ(gReceived, std::string(size, 'b'));
}

// Without a stop request a full descriptor is waited for as long as it takes.
TEST(DescriptorWriter, WithoutAStopRequestAFullDescriptorIsWaitedFor) {
  Pipe out(O_NONBLOCK);
  const std::size_t size = out.capacity() + 1;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    char chunk[4096];
    EXPECT_GT(::read(out.readEnd(), chunk, sizeof chunk), 0);
  });
  const WriteOutcome outcome = writeDescriptor(out.writeEnd(), std::string(size, 'c'), {}, {});
  reader.join();
  EXPECT_FALSE(outcome.gaveUp);
  EXPECT_EQ(outcome.written, size);
}

}  // namespace
