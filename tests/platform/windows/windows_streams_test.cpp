/*
 * Runs WindowsStreams with pipes, and once a read-only file, in place of the standard handles, and
 * checks that bytes pass unchanged and that waits can be broken off. StandardPipe installs one end
 * as the standard handle and leaves the other to the test, which plays the program on the far
 * side. Each test sets up the handle first, then a ConsoleControl, then the streams that refer to
 * it, so destruction runs the other way round. Stop requests travel through the ConsoleControl: a
 * test's thread raises one to end a wait, and the streams raise one themselves when the reader of
 * the output is gone.
 */
#include "platform/windows/windows_streams.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using platform::ConsoleControl;
using platform::WindowsStreams;

// A pipe put in place of a standard handle for the test's time.
class StandardPipe {
 public:
  // The default of 64 KiB holds everything the byte-for-byte tests send, so a single thread can
  // write it all before anything is read.
  explicit StandardPipe(DWORD which, DWORD size = 1 << 16)
      : which_(which), previous_(GetStdHandle(which)) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    CreatePipe(&read_, &write_, &inherit, size);
    // For input the program gets the read end and the test writes; for output and error it is the
    // other way round.
    SetStdHandle(which_, which_ == STD_INPUT_HANDLE ? read_ : write_);
  }
  ~StandardPipe() {
    // The old handle goes back before the pipe is closed, so the standard handle never names a
    // closed one.
    SetStdHandle(which_, previous_);
    closeRead();
    closeWrite();
  }
  StandardPipe(const StandardPipe&) = delete;
  StandardPipe& operator=(const StandardPipe&) = delete;

  void put(const std::string& bytes) const {
    DWORD written = 0;
    WriteFile(write_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
  // Peeking leaves the bytes in the pipe, so a later take still gets them.
  std::size_t waiting() const {
    DWORD available = 0;
    PeekNamedPipe(read_, nullptr, 0, nullptr, &available, nullptr);
    return available;
  }
  // Asks for up to size bytes and keeps what one read brought, so a caller may ask for more than
  // it expects. On an empty pipe with an open writer it would wait.
  std::string take(std::size_t size) const {
    std::string bytes(size, '\0');
    DWORD got = 0;
    ReadFile(read_, bytes.data(), static_cast<DWORD>(size), &got, nullptr);
    bytes.resize(got);
    return bytes;
  }
  void closeRead() {
    if (read_ != nullptr) CloseHandle(read_);
    // Clearing the handle lets a test close an end early and the destructor call this again
    // without a second CloseHandle. closeWrite works the same way.
    read_ = nullptr;
  }
  void closeWrite() {
    if (write_ != nullptr) CloseHandle(write_);
    write_ = nullptr;
  }

 private:
  DWORD which_;
  HANDLE previous_;
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};

// Holds line ends of several kinds, all 256 byte values and a Ctrl-Z with text after it, 274 bytes
// in all. Any translation of line ends or stop at Ctrl-Z changes it.
std::string everyByte() {
  std::string bytes = "a\r\nb\r\n";
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  bytes += "\n\x1a tail \r\r\n\n";
  return bytes;
}

TEST(WindowsStreams, RedirectedInputIsReadByteForByte) {
  StandardPipe input(STD_INPUT_HANDLE);
  ConsoleControl control;
  WindowsStreams streams(control);
  EXPECT_FALSE(streams.inputIsConsole());
  const std::string sent = everyByte();
  input.put(sent);
  // Closing the write end is what gives the reader an end of input; with it open, the loop below
  // would wait after the last byte.
  input.closeWrite();
  std::string got;
  while (const std::optional<std::uint8_t> byte = streams.readByte()) {
    got.push_back(static_cast<char>(*byte));
  }
  EXPECT_EQ(got, sent);
  EXPECT_EQ(streams.readByte(), std::nullopt);  // the end stays the end
}

TEST(WindowsStreams, TellsWhetherInputIsAtHand) {
  StandardPipe input(STD_INPUT_HANDLE);
  ConsoleControl control;
  WindowsStreams streams(control);
  EXPECT_FALSE(streams.inputBuffered());
  input.put("xy");
  // One of the two bytes is left after this read and none after the next, which is what the two
  // answers tell apart.
  EXPECT_EQ(streams.readByte(), std::optional<std::uint8_t>('x'));
  EXPECT_TRUE(streams.inputBuffered());
  EXPECT_EQ(streams.readByte(), std::optional<std::uint8_t>('y'));
  EXPECT_FALSE(streams.inputBuffered());
}

TEST(WindowsStreams, RedirectedOutputIsWrittenByteForByte) {
  StandardPipe output(STD_OUTPUT_HANDLE);
  ConsoleControl control;
  WindowsStreams streams(control);
  EXPECT_FALSE(streams.outputIsConsole());
  const std::string sent = everyByte();
  streams.write(sent);
  EXPECT_EQ(output.waiting(), 0u);  // buffered until a flush
  streams.flush();
  EXPECT_EQ(output.take(sent.size()), sent);
}

TEST(WindowsStreams, AStopRequestEndsAWaitForInput) {
  StandardPipe input(STD_INPUT_HANDLE);
  ConsoleControl control;
  WindowsStreams streams(control);
  // The pipe's write end stays open, so the empty result can come only from the stop. The wait
  // must last at least 150 ms, a margin below the 200 ms sleep, to show that the read really
  // waited.
  std::thread stopper([&control] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    control.requestStop(platform::stopsignal::interrupt);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(streams.readByte(), std::nullopt);
  const auto waited = std::chrono::steady_clock::now() - start;
  stopper.join();
  EXPECT_GE(waited, std::chrono::milliseconds(150));
  EXPECT_LT(waited, std::chrono::seconds(5));
  // The program ends on it: every later wait ends at once as well.
  input.put("x");
  EXPECT_EQ(streams.readByte(), std::nullopt);
}

TEST(WindowsStreams, OutputWhoseReaderHasGoneIsAStopRequest) {
  StandardPipe output(STD_OUTPUT_HANDLE);
  ConsoleControl control;
  WindowsStreams streams(control);
  // With the read end closed first, the flush meets a broken pipe.
  output.closeRead();
  streams.write("lost");
  streams.flush();
  EXPECT_TRUE(streams.outputBroken());
  EXPECT_EQ(control.pendingStop(), platform::stopsignal::brokenPipe);
  EXPECT_EQ(streams.outputFailure(), "");  // the stop ends the run: no lost output to report
  streams.write("dropped");                // and nothing more is tried
  streams.flush();
}

TEST(WindowsStreams, AnOutputThatRefusesWritesKeepsTheReason) {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  const std::wstring path =
      std::wstring(temp) + L"qb-readonly-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  // A handle opened for reading alone makes each write fail with access denied. Its
  // delete-on-close flag removes the file at the CloseHandle below.
  const HANDLE readOnly =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                  CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
  const HANDLE previous = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, readOnly);
  {
    // The block ends the life of the streams before the handle they write to is replaced and
    // closed. Unlike a vanished reader, this failure raises no stop and keeps its reason.
    ConsoleControl control;
    WindowsStreams streams(control);
    streams.write("text");
    streams.flush();
    EXPECT_TRUE(streams.outputBroken());
    EXPECT_EQ(streams.outputFailure(), "Access is denied");
    EXPECT_EQ(control.pendingStop(), 0);
  }
  SetStdHandle(STD_OUTPUT_HANDLE, previous);
  CloseHandle(readOnly);
}

TEST(WindowsStreams, AReaderThatTakesNothingCannotHoldUpAStop) {
  // The pipe has room for about 4 KiB and nobody reads it, so the 307200 bytes cannot all go out
  // and the writer is stuck until the stop. The time covers write and flush together, as either
  // may be the one that waits.
  StandardPipe output(STD_OUTPUT_HANDLE, 4096);
  ConsoleControl control;
  WindowsStreams streams(control);
  std::thread stopper([&control] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    control.requestStop(platform::stopsignal::interrupt);
  });
  const auto start = std::chrono::steady_clock::now();
  streams.write(std::string(300 * 1024, 'x'));  // more than the buffer and the pipe hold
  streams.flush();
  const auto waited = std::chrono::steady_clock::now() - start;
  stopper.join();
  EXPECT_GE(waited, std::chrono::milliseconds(150));
  EXPECT_LT(waited, std::chrono::seconds(5));
  EXPECT_EQ(streams.outputFailure(), "");
  EXPECT_GT(output.waiting(), 0u);  // what the pipe took is there
}

TEST(WindowsStreams, DiagnosticsGoToARedirectedStandardErrorInUtf8) {
  StandardPipe error(STD_ERROR_HANDLE);
  ConsoleControl control;
  WindowsStreams streams(control);
  // The byte 0x84 becomes ä, C3 A4 in UTF-8, and a line end is added. No flush is called, so the
  // text must already be in the pipe when the call returns.
  streams.writeDiagnostic("quillborrow: p\x84\x84.txt: Access is denied (error 75)");
  EXPECT_EQ(error.take(200), "quillborrow: p\xc3\xa4\xc3\xa4.txt: Access is denied (error 75)\n");
}

}  // namespace
