#include "platform/windows/windows_streams.h"

#include <io.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/real_host.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win32_errors.h"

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

// The glyphs in a console's output code page: each as the code page's own character where it
// has one that is no control character, else as its ASCII stand-in (the code page 437 of a
// console has the glyphs of the control range only as the control bytes themselves).
GlyphSet consoleGlyphs(UINT codePage) {
  if (codePage == CP_UTF8) return GlyphSet();
  std::array<std::string, 256> forms;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    if (byte >= 0x20 && byte < 0x7F) {
      forms[byte] = std::string(1, static_cast<char>(byte));
      continue;
    }
    const wchar_t character = glyphCharacter(byte);
    char bytes[8] = {};
    BOOL defaulted = FALSE;
    int length = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &character, 1, bytes,
                                     sizeof bytes, nullptr, &defaulted);
    if (length == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
      length =
          WideCharToMultiByte(codePage, 0, &character, 1, bytes, sizeof bytes, nullptr, nullptr);
    }
    const auto first = static_cast<std::uint8_t>(bytes[0]);
    if (length > 0 && !defaulted && first >= 0x20 && first != 0x7F) {
      forms[byte] = std::string(bytes, static_cast<std::size_t>(length));
    }
  }
  return GlyphSet::fromForms("CP" + std::to_string(codePage), forms);
}

}  // namespace

WindowsStreams::WindowsStreams(ConsoleControl& control)
    : control_(control),
      input_(standardHandle(STD_INPUT_HANDLE)),
      output_(standardHandle(STD_OUTPUT_HANDLE)),
      error_(standardHandle(STD_ERROR_HANDLE)),
      inputConsole_(isConsole(input_)),
      outputConsole_(isConsole(output_)),
      out_(kBlock, [this](std::string_view bytes) { return writeOut(bytes); }),
      in_(std::make_unique<char[]>(kChunk)) {
  // A disk file never keeps a read waiting; anything else may. A pipe may keep a write waiting.
  inputOnThread_ = input_ != nullptr && !inputConsole_ && GetFileType(input_) != FILE_TYPE_DISK;
  outputOnThread_ = output_ != nullptr && !outputConsole_ && GetFileType(output_) == FILE_TYPE_PIPE;
  errorConsole_ = isConsole(error_);
  if (outputConsole_) consoleGlyphs_ = consoleGlyphs(GetConsoleOutputCP());
}

WindowsStreams::~WindowsStreams() { flush(); }

DWORD WindowsStreams::writeAll(const char* data, std::size_t size) {
  if (output_ == nullptr) return 0;
  if (!outputOnThread_) return writeFully(output_, data, size);
  if (!writer_) writer_ = std::make_unique<WaitingWriter>(output_);
  return writer_->write(data, size, control_.wakeEvent());
}

bool WindowsStreams::writeOut(std::string_view bytes) {
  const DWORD error = writeAll(bytes.data(), bytes.size());
  if (error == 0) return true;
  outputBroken_ = true;
  if (error == WaitingWriter::kGivenUp) return false;
  // A reader that has gone is a stop request of its own, as SIGPIPE is on Linux.
  if (readerGone(error)) {
    control_.requestStop(stopsignal::brokenPipe);
    return false;
  }
  outputFailure_ = statusFromWin32(error).reason;
  return false;
}

void WindowsStreams::write(std::string_view bytes) { out_.write(bytes); }

void WindowsStreams::flush() { out_.flush(); }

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
  if (!reader_) reader_ = std::make_unique<WaitingReader>(input_);
  // A stop request ends the wait; the chunk asked for is taken by a later call.
  const std::optional<WaitingReader::Result> got =
      reader_->read(in_.get(), static_cast<DWORD>(kChunk), control_.wakeEvent());
  if (!got) return false;
  if (got->count == 0) {
    inputEnded_ = true;
    return false;
  }
  inPos_ = 0;
  inLen_ = got->count;
  return true;
}

std::optional<std::uint8_t> WindowsStreams::readByte() {
  if (inPos_ < inLen_) return static_cast<std::uint8_t>(in_[inPos_++]);
  if (inputEnded_) return std::nullopt;
  flush();
  if (!fill()) return std::nullopt;
  return static_cast<std::uint8_t>(in_[inPos_++]);
}

std::string WindowsStreams::outputText(std::string_view cp437) const {
  if (!consoleGlyphs_) return Streams::outputText(cp437);  // UTF-8
  return byteWiseText(cp437, [this](std::uint8_t byte) { return consoleGlyphs_->glyph(byte); });
}

void WindowsStreams::writeDiagnostic(std::string_view line) {
  if (error_ == nullptr) return;
  const std::wstring wide = wideDiagnostic(line) + L"\n";
  DWORD written = 0;
  if (errorConsole_) {
    WriteConsoleW(error_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  const std::string utf8 = utf8Text(wide);
  writeFully(error_, utf8.data(), utf8.size());
}

// Windows never gives the numbers of closed standard streams to other files: nothing to do.
void prepareStandardStreams() {}

// With the C run-time's write, in text mode: help and version end their lines as Windows does.
// At a console the text (UTF-8) goes in UTF-16, which shows every character whatever the
// console's code page.
std::string writeStandard(StandardStream stream, std::string_view text) {
  const int fd = stream == StandardStream::output ? 1 : 2;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (isConsole(handle)) {
    std::wstring lines;
    for (const wchar_t c : wideText(text)) {
      if (c == L'\n') lines += L'\r';
      lines += c;
    }
    DWORD written = 0;
    if (WriteConsoleW(handle, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr) !=
        0) {
      return {};
    }
  }
  while (!text.empty()) {
    const int n = _write(fd, text.data(), static_cast<unsigned>(text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::strerror(errno);
    if (n == 0) return std::strerror(EIO);
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace platform
