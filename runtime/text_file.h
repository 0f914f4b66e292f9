#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "runtime/canonical_name.h"
#include "runtime/error_trap.h"

namespace runtime {

// What the file service was doing when the host refused.
enum class FileOperation { openInput, openOutput, create, read, write, truncate };

// The run-time error for a host failure: the one table.
int fileErrorNumber(FileOperation operation, platform::FileFailure failure);

// The sequential file service: channels 1 to 255, each open for input or output on a host file,
// through a 512-byte buffer (one host read per 512 bytes consumed, one host write per 512
// bytes produced, plus one at close). A host may hold written buffers back and store them later
// (they count as written): closing an output channel has it store them, and so does every
// raised error, before the error is handled. Every failure raises a run-time error through the
// trap; the diagnostic names the file by the path the host was given, as the host shows it (the
// name as typed where no host path was reached) and quotes the host's reason for a refusal.
// Reading is a safe point for stop requests: one that is pending ends the program before each
// host read, and after a read that a stop request cut short. The service puts closeAll() in the
// trap's end list and, in its abandon list, the writing-out of a character device's pending output
// and of what the host holds back.
class TextFile {
 public:
  enum class Mode { input, output };
  // readByte()'s end of the data.
  static constexpr int kEnd = -1;
  static constexpr std::size_t kBufferSize = 512;
  static constexpr int kFirstChannel = 1;
  static constexpr int kLastChannel = 255;
  // Ctrl-Z: a disk file's data ends before it.
  static constexpr std::uint8_t kEndOfFileMark = 0x1A;

  TextFile(platform::FileSystem& files, ErrorTrap& trap);
  // Gives back the host handles still open, without writing anything (never throws).
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void open(std::string_view name, int channel, Mode mode);
  // True when no data is left to read; never consumes data.
  bool atEnd(int channel);
  // The next byte (0 to 255), or kEnd.
  int readByte(int channel) {
    // A byte at hand in what was read already, that is no end mark: no host read, no check.
    if (Channel* file = find(channel); file != nullptr && file->mode == Mode::input &&
                                       file->dataAvailable && file->position < file->size) {
      const auto byte = static_cast<std::uint8_t>(file->buffer[file->position]);
      if (byte != kEndOfFileMark || file->device) {
        ++file->position;
        return byte;
      }
    }
    return readByteChecked(channel);
  }
  // Makes the byte the last readByte() delivered the next one again.
  void putBack(int channel);
  void writeText(int channel, std::string_view bytes) {
    if (Channel* file = withRoom(channel, bytes.size())) {
      std::memcpy(file->buffer.data() + file->size, bytes.data(), bytes.size());
      file->size += bytes.size();
      return;
    }
    writeTextChecked(channel, bytes);
  }
  // Room for `size` bytes at the end of a disk file's output buffer, for the caller to fill
  // and then hand over with commitText(); nullptr when bytes of that size would take the
  // checked way (see writeText), which is then the one to use. These two exist for one caller,
  // the sentence loop (generator::SentenceOutput), which builds each line in place.
  char* outputRoom(int channel, std::size_t size) {
    Channel* file = withRoom(channel, size);
    return file != nullptr ? file->buffer.data() + file->size : nullptr;
  }
  // Takes the first `size` bytes of the room outputRoom() gave, as writeText() would take them.
  void commitText(int channel, std::size_t size) { find(channel)->size += size; }
  // CR LF; also the end of a print statement.
  void endLine(int channel);
  // The end of a print statement that ends without a line end: nothing goes out (a channel
  // that is not open is an error).
  void endStatement(int channel) {
    if (find(channel) == nullptr) endStatementChecked(channel);
  }
  // Closes each listed channel that is open; others are skipped.
  void close(std::initializer_list<int> channels);
  void close(int channel) { close({channel}); }
  void closeAll();

  bool isOpen(int channel) const { return find(channel) != nullptr; }
  // The name of an open channel as diagnostics give it: the path the host was given, as the
  // host shows it (empty when the channel is not open).
  std::string_view name(int channel) const;
  bool isCharacterDevice(int channel) const;

 private:
  void writeTextChecked(int channel, std::string_view bytes);
  int readByteChecked(int channel);
  void endStatementChecked(int channel);

  struct Channel {
    Mode mode = Mode::input;
    platform::FileHandle handle = -1;
    bool device = false;
    bool dataAvailable = true;
    bool truncatePending = true;
    std::size_t capacity = kBufferSize;  // 1 for reading a character device
    std::size_t size = 0;                // input: valid bytes; output: bytes waiting
    std::size_t position = 0;            // input: read position
    std::string canonical;
    std::string path;  // as the host was given it
    // Aligned to a cache line: the host copies a whole buffer faster from there.
    alignas(64) std::array<char, kBufferSize> buffer{};
  };

  // The slot of a channel number already known to be from kFirstChannel to kLastChannel.
  std::unique_ptr<Channel>& slot(int channel) {
    return channels_[static_cast<std::size_t>(channel)];
  }
  const std::unique_ptr<Channel>& slot(int channel) const {
    return channels_[static_cast<std::size_t>(channel)];
  }
  Channel* find(int channel) const {
    return channel >= kFirstChannel && channel <= kLastChannel ? slot(channel).get() : nullptr;
  }
  // The channel when `size` bytes go straight into its buffer: a disk file open for output
  // with that much room left. Everything else (a full buffer, a device, a channel that is not
  // open for output) takes the checked way.
  Channel* withRoom(int channel, std::size_t size) const {
    Channel* file = find(channel);
    return file != nullptr && file->mode == Mode::output && !file->device &&
                   size <= kBufferSize - file->size
               ? file
               : nullptr;
  }
  Channel& openChannel(int channel);
  // The steps of open(): the name and channel checked, the host path looked up, the host file
  // opened (created for output where it is missing); each raises what it finds wrong.
  CanonicalName checkedName(std::string_view name, int channel, Mode mode);
  std::string hostPath(const CanonicalName& canonical, Mode mode, bool& directoryLocked);
  platform::FileHandle openHost(const std::string& path, Mode mode, std::string_view subject);
  [[noreturn]] void raise(int number, const Channel& file, std::string_view reason = {});
  void refill(Channel& file);
  // Writes the waiting bytes (with the pending truncation first).
  void flush(int channel, Channel& file);
  // Has the host store what it still holds back of the channel's writes.
  void writeOut(int channel, Channel& file);
  void putDeviceBytes(int channel, Channel& file, std::string_view bytes);
  // Copies `bytes` into the output buffer, writing it out each time it is full and more waits.
  void appendBuffered(int channel, Channel& file, std::string_view bytes);
  void closeChannel(int channel);
  void release(int channel) noexcept;
  void abandonStatement();

  platform::FileSystem& files_;
  ErrorTrap& trap_;
  std::array<std::unique_ptr<Channel>, kLastChannel + 1> channels_;
};

}  // namespace runtime
