#include "platform/windows/waiting_io.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::WaitingReader;
using platform::WaitingWriter;

// An anonymous pipe whose ends close with it.
struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  Pipe() { CreatePipe(&read, &write, nullptr, 0); }
  ~Pipe() {
    if (read != nullptr) CloseHandle(read);
    if (write != nullptr) CloseHandle(write);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void put(const std::string& bytes) const {
    DWORD written = 0;
    WriteFile(write, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
};

// An event whose handle closes with it.
struct Event {
  HANDLE handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  Event() = default;
  ~Event() { CloseHandle(handle); }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
};

// Small reads take the chunk the thread read at once a piece at a time, byte for byte, and the
// end comes as an empty read once the writer has gone.
TEST(WaitingIoReader, SmallReadsTakeTheChunkInPieces) {
  Pipe pipe;
  pipe.put("abcdefghij");
  WaitingReader reader(pipe.read);
  std::string taken;
  int reads = 0;
  while (taken.size() < 10 && reads < 20) {
    char buffer[3] = {};
    const auto got = reader.read(buffer, sizeof buffer, nullptr);
    ASSERT_TRUE(got.has_value());
    ASSERT_GT(got->count, 0u);
    EXPECT_LE(got->count, sizeof buffer);
    EXPECT_EQ(got->error, 0u);
    taken.append(buffer, got->count);
    if (++reads == 1) {
      // The first read's chunk took all there was: the later reads need no other.
      DWORD waiting = 1;
      ASSERT_TRUE(PeekNamedPipe(pipe.read, nullptr, 0, nullptr, &waiting, nullptr));
      EXPECT_EQ(waiting, 0u);
    }
  }
  EXPECT_EQ(reads, 4);  // three of three bytes and the last one
  EXPECT_EQ(taken, "abcdefghij");
  CloseHandle(pipe.write);
  pipe.write = nullptr;
  char buffer[3] = {};
  const auto end = reader.read(buffer, sizeof buffer, nullptr);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->count, 0u);
}

// A stop request ends a read that waits; the read asked for is taken by the next call.
TEST(WaitingIoReader, AStopEndsTheWaitAndTheDataComesLater) {
  Pipe pipe;
  Event stop;
  WaitingReader reader(pipe.read);
  char buffer[16] = {};
  SetEvent(stop.handle);
  EXPECT_FALSE(reader.read(buffer, sizeof buffer, stop.handle).has_value());
  pipe.put("late");
  const auto got = reader.read(buffer, sizeof buffer, nullptr);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(std::string(buffer, got->count), "late");
}

// A reader that takes nothing holds a write up only for the grace once a stop has come; the
// writer gives up on every later write too.
TEST(WaitingIoWriter, AReaderThatTakesNothingIsGivenUpOnAfterAStop) {
  Pipe pipe;
  Event stop;
  WaitingWriter writer(pipe.write);
  EXPECT_EQ(writer.write("first", 5, stop.handle), 0u);
  const std::string block(1 << 20, 'x');  // more than the pipe holds
  SetEvent(stop.handle);
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(writer.write(block.data(), block.size(), stop.handle), WaitingWriter::kGivenUp);
  EXPECT_LT(GetTickCount64() - start, 5000u);
  EXPECT_EQ(writer.write("more", 4, stop.handle), WaitingWriter::kGivenUp);
  char buffer[5] = {};
  DWORD got = 0;
  ReadFile(pipe.read, buffer, sizeof buffer, &got, nullptr);
  EXPECT_EQ(std::string(buffer, got), "first");
}

}  // namespace
