#include "runtime/text_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "runtime/message_table.h"
#include "runtime/upper_case.h"

namespace runtime {

using platform::FileFailure;

namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upperCase(a[i]) != upperCase(b[i])) return false;
  }
  return true;
}

}  // namespace

int fileErrorNumber(FileOperation operation, FileFailure failure) {
  constexpr int notFound = error::fileNotFound;
  constexpr int tooMany = error::tooManyFiles;
  constexpr int noPath = error::pathNotFound;
  constexpr int ioError = error::deviceIoError;
  constexpr int full = error::diskFull;
  constexpr int access = error::pathFileAccessError;
  constexpr int denied = error::permissionDenied;
  // Rows: the failure; columns: openInput, openOutput, create, read, write, truncate.
  static constexpr int kTable[][6] = {
      /* none         */ {0, 0, 0, 0, full, 0},
      /* notFound     */ {notFound, tooMany, noPath, ioError, full, ioError},
      /* pathNotFound */ {noPath, noPath, noPath, ioError, full, ioError},
      /* accessDenied */ {access, access, access, access, access, access},
      /* locked       */ {denied, denied, denied, denied, denied, denied},
      /* noFreeHandle */ {notFound, tooMany, tooMany, ioError, full, ioError},
      /* noRoom       */ {notFound, tooMany, tooMany, ioError, full, full},
      /* deviceError  */ {ioError, ioError, ioError, ioError, ioError, ioError},
      /* other        */ {notFound, tooMany, tooMany, ioError, full, ioError},
  };
  return kTable[static_cast<int>(failure)][static_cast<int>(operation)];
}

TextFile::TextFile(platform::FileSystem& files, ErrorTrap& trap) : files_(files), trap_(trap) {
  trap_.onAbandon([this] { abandonStatement(); });
  trap_.onEnd([this] { closeAll(); });
}

TextFile::~TextFile() {
  for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) release(channel);
}

std::string_view TextFile::name(int channel) const {
  const Channel* file = find(channel);
  return file == nullptr ? std::string_view() : std::string_view(file->path);
}

bool TextFile::isCharacterDevice(int channel) const {
  const Channel* file = find(channel);
  return file != nullptr && file->device;
}

void TextFile::raise(int number, const Channel& file, std::string_view reason) {
  // The name is copied first: the raise may free the channel (abandon routines run).
  const std::string subject = file.path;
  trap_.raiseError(number, subject, reason);
}

TextFile::Channel& TextFile::openChannel(int channel) {
  Channel* file = find(channel);
  if (file == nullptr) trap_.raiseError(error::badFileNameOrNumber);
  return *file;
}

CanonicalName TextFile::checkedName(std::string_view name, int channel, Mode mode) {
  if (name.empty()) trap_.raiseError(error::badFileNameOrNumber);
  const bool device = isDeviceName(name);
  CanonicalName canonical;
  if (!device) {
    canonical = canonicalName(name);
    if (canonical.error != 0) trap_.raiseError(canonical.error, name);
  }
  if (channel < kFirstChannel || channel > kLastChannel)
    trap_.raiseError(error::badFileNameOrNumber, name);
  if (slot(channel)) trap_.raiseError(error::fileAlreadyOpen, name);
  if (device) trap_.raiseError(error::deviceUnavailable, name);
  if (mode == Mode::output) {
    for (const auto& other : channels_) {
      if (other && other->canonical == canonical.text)
        trap_.raiseError(error::fileAlreadyOpen, name);
    }
  }
  return canonical;
}

std::string TextFile::hostPath(const CanonicalName& canonical, Mode mode, bool& directoryLocked) {
  // Each component is looked up without regard to case: the entry spelt as typed wins, then
  // the first in byte order; in a directory that may not be listed the name is tried as typed.
  // From a component on that cannot lead further (no entry, not a directory) the rest is taken
  // as typed, and the host's open tells what is wrong with it. Output is looked up as it is
  // written: below the root only.
  //
  // The lookup of the name of a file to write and its creation are one step against other
  // runs: the directory it is in is locked from before its listing until the file is open (and
  // locked itself); open() unlocks it on every way out.
  const platform::Access access =
      mode == Mode::input ? platform::Access::read : platform::Access::write;
  std::string path;
  bool lookingUp = true;
  for (std::size_t i = 0; i < canonical.components.size(); ++i) {
    const std::string& typed = canonical.components[i];
    std::string chosen = typed;
    if (mode == Mode::output && i + 1 == canonical.components.size()) {
      files_.lockDirectory(path);
      directoryLocked = true;
    }
    if (lookingUp) {
      const platform::ListResult listing = files_.list(path, access);
      const platform::DirectoryEntry* match = nullptr;
      if (listing.failure == FileFailure::none) {
        for (const platform::DirectoryEntry& entry : listing.entries) {
          if (!equalIgnoringCase(entry.name, typed)) continue;
          if (entry.name == typed) {
            match = &entry;
            break;
          }
          if (match == nullptr || entry.name < match->name) match = &entry;
        }
        if (match != nullptr) chosen = match->name;
        lookingUp = match != nullptr && match->directory;
      } else {
        lookingUp = listing.failure != FileFailure::notFound &&
                    listing.failure != FileFailure::pathNotFound;
      }
    }
    if (!path.empty()) path.push_back('/');
    path += chosen;
  }
  return path;
}

platform::FileHandle TextFile::openHost(const std::string& path, Mode mode,
                                        std::string_view subject) {
  if (mode == Mode::input) {
    const platform::OpenResult opened = files_.openRead(path);
    if (!opened.ok()) {
      trap_.raiseError(fileErrorNumber(FileOperation::openInput, opened.failure), subject,
                       opened.reason);
    }
    return opened.handle;
  }
  platform::OpenResult opened = files_.openWrite(path);
  if (opened.failure == FileFailure::notFound) {
    const platform::FileStatus created = files_.create(path);
    if (!created.ok()) {
      trap_.raiseError(fileErrorNumber(FileOperation::create, created.failure), subject,
                       created.reason);
    }
    opened = files_.openWrite(path);
  }
  if (!opened.ok()) {
    trap_.raiseError(fileErrorNumber(FileOperation::openOutput, opened.failure), subject,
                     opened.reason);
  }
  return opened.handle;
}

void TextFile::open(std::string_view name, int channel, Mode mode) {
  CanonicalName canonical = checkedName(name, channel, mode);
  // The directory a lookup for writing locked is unlocked on every way out.
  bool directoryLocked = false;
  struct DirectoryHold {
    platform::FileSystem& files;
    const bool& locked;
    DirectoryHold(platform::FileSystem& held, const bool& isLocked)
        : files(held), locked(isLocked) {}
    DirectoryHold(const DirectoryHold&) = delete;
    DirectoryHold& operator=(const DirectoryHold&) = delete;
    ~DirectoryHold() {
      if (locked) files.unlockDirectory();
    }
  } hold{files_, directoryLocked};
  const std::string path = hostPath(canonical, mode, directoryLocked);
  const platform::Access access =
      mode == Mode::input ? platform::Access::read : platform::Access::write;
  // What the diagnostic names: the path the host was given, as the host shows it.
  const std::string subject = path.empty() ? std::string(name) : files_.shownPath(path, access);
  const platform::FileHandle handle = openHost(path, mode, subject);

  std::unique_ptr<Channel> file;
  try {
    file = std::make_unique<Channel>();
  } catch (const std::bad_alloc&) {
    files_.close(handle);
    trap_.raiseError(error::outOfMemory, subject);
  }
  file->mode = mode;
  file->handle = handle;
  file->device = files_.isCharacterDevice(handle);
  // Output to a device goes through the whole buffer as to a disk file: a FIFO or a device
  // written to one byte at a time costs a host write per byte.
  file->capacity = file->device && mode == Mode::input ? 1 : kBufferSize;
  file->canonical = std::move(canonical.text);
  file->path = subject;
  slot(channel) = std::move(file);
}

void TextFile::refill(Channel& file) {
  // A list that never ends (a device, a huge file) must not keep a stop request waiting.
  trap_.checkStop();
  const platform::TransferResult got = files_.read(file.handle, file.buffer.data(), file.capacity);
  if (got.count == 0) trap_.checkStop();  // the read may have been cut short by one
  if (got.count == 0 && got.failure != FileFailure::none) {
    raise(fileErrorNumber(FileOperation::read, got.failure), file, got.reason);
  }
  file.size = got.count;
  file.position = 0;
}

int TextFile::readByteChecked(int channel) {
  Channel& file = openChannel(channel);
  if (file.mode != Mode::input) raise(error::inputPastEnd, file);
  if (!file.dataAvailable) return kEnd;
  if (file.position == file.size) {
    refill(file);
    if (file.size == 0) {
      file.dataAvailable = false;
      return kEnd;
    }
  }
  const auto byte = static_cast<std::uint8_t>(file.buffer[file.position++]);
  if (byte == kEndOfFileMark && !file.device) {
    --file.position;
    file.dataAvailable = false;
    return kEnd;
  }
  return byte;
}

void TextFile::putBack(int channel) {
  Channel& file = openChannel(channel);
  if (file.mode == Mode::input && file.dataAvailable && file.position > 0) --file.position;
}

bool TextFile::atEnd(int channel) {
  Channel& file = openChannel(channel);
  if (file.mode != Mode::input) raise(error::badFileMode, file);
  if (!file.dataAvailable) return true;
  if (readByte(channel) == kEnd) return true;
  --file.position;
  return false;
}

void TextFile::writeTextChecked(int channel, std::string_view bytes) {
  Channel& file = openChannel(channel);
  if (file.mode != Mode::output) raise(error::badFileMode, file);
  if (file.device) {
    putDeviceBytes(channel, file, bytes);
    return;
  }
  appendBuffered(channel, file, bytes);
}

void TextFile::appendBuffered(int channel, Channel& file, std::string_view bytes) {
  while (!bytes.empty()) {
    if (file.size == file.capacity) flush(channel, file);
    const std::size_t n = std::min(file.capacity - file.size, bytes.size());
    std::memcpy(file.buffer.data() + file.size, bytes.data(), n);
    file.size += n;
    bytes.remove_prefix(n);
  }
}

void TextFile::endLine(int channel) {
  writeText(channel, "\r\n");
  endStatement(channel);
}

void TextFile::endStatementChecked(int channel) { openChannel(channel); }

void TextFile::putDeviceBytes(int channel, Channel& file, std::string_view bytes) {
  // Raw transfer: every byte as it is, except the end-of-file mark, which is dropped.
  while (!bytes.empty()) {
    const auto* mark =
        static_cast<const char*>(std::memchr(bytes.data(), kEndOfFileMark, bytes.size()));
    const std::size_t run =
        mark != nullptr ? static_cast<std::size_t>(mark - bytes.data()) : bytes.size();
    appendBuffered(channel, file, bytes.substr(0, run));
    bytes.remove_prefix(std::min(run + 1, bytes.size()));
  }
}

void TextFile::flush(int channel, Channel& file) {
  if (file.truncatePending) {
    file.truncatePending = false;
    if (!file.device) {
      const platform::FileStatus cut = files_.truncate(file.handle);
      if (!cut.ok()) raise(fileErrorNumber(FileOperation::truncate, cut.failure), file, cut.reason);
    }
  }
  if (file.size == 0) return;
  const std::size_t waiting = file.size;
  // What waits for a device goes out once, whatever becomes of the transfer.
  if (file.device) file.size = 0;
  const platform::TransferResult put = files_.write(file.handle, file.buffer.data(), waiting);
  if (put.count >= waiting) {
    file.size = 0;
    return;
  }
  if (file.device) {
    // A reader that took nothing more once the program was asked to stop: the stop ends the
    // program (unless it is ending already), and what the reader did not take is gone.
    if (trap_.stopRequested()) {
      trap_.checkStop();
      return;
    }
    raise(error::deviceIoError, file, put.reason);  // a failed transfer on a character device
  }
  const int number = fileErrorNumber(FileOperation::write, put.failure);
  if (number == error::diskFull) {
    // Disk full: the channel is closed and freed before the error is raised.
    const std::string subject = file.path;
    release(channel);
    trap_.raiseError(error::diskFull, subject, put.reason);
  }
  // The bytes not stored stay waiting.
  std::memmove(file.buffer.data(), file.buffer.data() + put.count, waiting - put.count);
  file.size = waiting - put.count;
  raise(number, file, put.reason);
}

void TextFile::close(std::initializer_list<int> channels) {
  for (int channel : channels) {
    if (find(channel) != nullptr) closeChannel(channel);
  }
}

void TextFile::closeAll() {
  for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
    if (slot(channel)) closeChannel(channel);
  }
}

void TextFile::closeChannel(int channel) {
  Channel& file = *slot(channel);
  if (file.mode == Mode::output) {
    flush(channel, file);
    writeOut(channel, file);
  }
  release(channel);
}

void TextFile::writeOut(int channel, Channel& file) {
  const platform::FileStatus stored = files_.flush(file.handle);
  if (stored.ok()) return;
  const int number = fileErrorNumber(FileOperation::write, stored.failure);
  if (number == error::diskFull) {
    const std::string subject = file.path;
    release(channel);
    trap_.raiseError(error::diskFull, subject, stored.reason);
  }
  raise(number, file, stored.reason);
}

void TextFile::release(int channel) noexcept {
  if (!slot(channel)) return;
  files_.close(slot(channel)->handle);
  slot(channel).reset();
}

void TextFile::abandonStatement() {
  for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
    Channel* file = slot(channel).get();
    if (file == nullptr || file->mode != Mode::output) continue;
    if (file->device) {
      if (file->size > 0) flush(channel, *file);
    } else {
      // Whatever the host holds back reaches the file before the failure is handled. Should
      // that fail, the bytes stay held, and closing the channel reports it.
      files_.flush(file->handle);
    }
  }
}

}  // namespace runtime
