#include "platform/windows/windows_streams.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

namespace platform {

namespace {

HANDLE standardHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

bool readerGone(DWORD error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
}

}  // namespace

// The thread that reads a pipe or a device: one chunk each time it is asked for one.
struct WindowsStreams::Reader {
  HANDLE handle = nullptr;
  HANDLE wanted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::unique_ptr<char[]> chunk = std::make_unique<char[]>(kChunk);
  DWORD size = 0;  // 0: the input has ended
  bool asked = false;

  ~Reader() {
    CloseHandle(wanted);
    CloseHandle(ready);
  }

  static void run(const std::shared_ptr<Reader>& self) {
    for (;;) {
      WaitForSingleObject(self->wanted, INFINITE);
      DWORD got = 0;
      if (!ReadFile(self->handle, self->chunk.get(), static_cast<DWORD>(kChunk), &got, nullptr)) {
        got = 0;
      }
      self->size = got;
      SetEvent(self->ready);
      if (got == 0) return;
    }
  }
};

WindowsStreams::WindowsStreams(ConsoleControl& control)
    : control_(control),
      input_(standardHandle(STD_INPUT_HANDLE)),
      output_(standardHandle(STD_OUTPUT_HANDLE)),
      error_(standardHandle(STD_ERROR_HANDLE)),
      inputConsole_(isConsole(input_)),
      outputConsole_(isConsole(output_)),
      out_(std::make_unique<char[]>(kBlock)),
      in_(std::make_unique<char[]>(kChunk)) {
  // A disk file never keeps a read waiting; anything else may.
  inputOnThread_ = input_ != nullptr && !inputConsole_ && GetFileType(input_) != FILE_TYPE_DISK;
}

WindowsStreams::~WindowsStreams() { flush(); }

bool WindowsStreams::writeAll(const char* data, std::size_t size) {
  if (output_ == nullptr) return true;
  while (size > 0) {
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(size, kBlock));
    DWORD written = 0;
    if (!WriteFile(output_, data, part, &written, nullptr) || written == 0) {
      if (readerGone(GetLastError())) control_.requestStop(stopsignal::brokenPipe);
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

void WindowsStreams::write(std::string_view bytes) {
  if (outputBroken_) return;
  if (outSize_ + bytes.size() > kBlock) {
    flush();
    if (bytes.size() >= kBlock) {
      if (!writeAll(bytes.data(), bytes.size())) outputBroken_ = true;
      return;
    }
  }
  std::memcpy(out_.get() + outSize_, bytes.data(), bytes.size());
  outSize_ += bytes.size();
}

void WindowsStreams::flush() {
  if (outSize_ != 0 && !outputBroken_) {
    if (!writeAll(out_.get(), outSize_)) outputBroken_ = true;
  }
  outSize_ = 0;
}

bool WindowsStreams::fill() {
  if (!inputOnThread_) {
    DWORD got = 0;
    if (input_ == nullptr ||
        !ReadFile(input_, in_.get(), static_cast<DWORD>(kChunk), &got, nullptr) || got == 0) {
      inputEnded_ = true;
      return false;
    }
    inPos_ = 0;
    inLen_ = got;
    return true;
  }
  if (!reader_) {
    reader_ = std::make_shared<Reader>();
    reader_->handle = input_;
    std::thread(Reader::run, reader_).detach();
  }
  if (!reader_->asked) {
    reader_->asked = true;
    SetEvent(reader_->wanted);
  }
  const HANDLE handles[] = {control_.wakeEvent(), reader_->ready};
  // A stop request ends the wait; the chunk asked for is taken by a later call.
  if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return false;
  reader_->asked = false;
  if (reader_->size == 0) {
    inputEnded_ = true;
    return false;
  }
  std::memcpy(in_.get(), reader_->chunk.get(), reader_->size);
  inPos_ = 0;
  inLen_ = reader_->size;
  return true;
}

std::optional<std::uint8_t> WindowsStreams::readByte() {
  if (inPos_ < inLen_) return static_cast<std::uint8_t>(in_[inPos_++]);
  if (inputEnded_) return std::nullopt;
  flush();
  if (!fill()) return std::nullopt;
  return static_cast<std::uint8_t>(in_[inPos_++]);
}

void WindowsStreams::writeDiagnostic(std::string_view line) {
  if (error_ == nullptr) return;
  std::string text(line);
  text += '\n';
  DWORD written = 0;
  WriteFile(error_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace platform
