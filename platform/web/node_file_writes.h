#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/output_block.h"

namespace platform {

// What the host says of the room a file's writes have: the bytes the file system of a path has
// free for the program, and the file-size limit (none: UINT64_MAX); nullopt where it cannot say.
struct FileRoom {
  std::function<std::optional<std::uint64_t>(const std::string& path)> freeBytes;
  std::function<std::optional<std::uint64_t>()> sizeLimit;
};

// The writes to one regular file under Node, gathered and handed to the host in large batches
// (an OutputBlock), with the outcome of every write as if it had been made at once: each of
// Node's writes costs about as much for 512 bytes as for a block.
//
// A write is held back only while the host has said that it has room for it: the file system
// keeps `spareBytes` free beside everything held (what others write meanwhile), and the file
// stays within the file-size limit. Where the host cannot say, or the room runs short, what is held
// goes out and every write from there on goes to the file at once, so that a full disk or the limit
// fails at the very write, and leaves the very file, that writes made one at a time would. Should a
// batch fail all the same (the room taken by others, a quota the file system does not tell of), its
// writes are made again one at a time: the file keeps the whole writes that fit, the first
// that does not is the failure, reported at the write that sent the batch, and the rest of the
// batch is dropped. What is held goes out when the batch is full, at flush() and at finish().
// The C library's write(2), or a stand-in with its contract (tests).
using FileWriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);

class NodeFileWrites {
 public:
  struct Settings {
    std::size_t batchBytes = 1 << 20;
    std::uint64_t spareBytes = std::uint64_t{3} << 20;
    FileWriteCall write = ::write;
  };

  // For `fd`, the regular file at `path` written from the end of its data; nullptr where it is
  // not one (it is then written directly).
  static std::unique_ptr<NodeFileWrites> start(int fd, const std::string& path,
                                               const FileRoom& room, const Settings& settings);
  NodeFileWrites(const NodeFileWrites&) = delete;
  NodeFileWrites& operator=(const NodeFileWrites&) = delete;

  TransferResult write(const char* bytes, std::size_t size);
  // Hands the host everything held.
  FileStatus flush();

  // What is held back, and whether the writes go to the file at once (for tests).
  std::size_t heldBytes() const { return static_cast<std::size_t>(end_ - stored_); }
  bool writingDirectly() const { return direct_; }

 private:
  NodeFileWrites(int fd, std::string path, const FileRoom& room, const Settings& settings,
                 std::uint64_t position, std::uint64_t cap);
  // Whether `size` more bytes may be held: within the cap and the room the host tells of.
  bool roomFor(std::size_t size);
  // The batch's writes, made now (the block's sink); false when one failed.
  bool writeBatch(std::string_view batch);

  int fd_;
  std::string path_;
  FileRoom room_;
  Settings settings_;
  std::uint64_t stored_;    // the end of what the file has stored
  std::uint64_t end_;       // the end of what is held
  std::uint64_t cap_;       // no write is held past this
  std::uint64_t free_ = 0;  // what may still be held before the host is asked again
  bool direct_ = false;
  FileStatus failure_;               // of the last batch
  std::vector<std::uint32_t> ends_;  // where each held write ends in the block
  OutputBlock block_;
};

// Writes all of `bytes` to `fd`, as a direct write of the file layer does: what was stored, and
// the failure that stopped it.
TransferResult writeDescriptorFully(int fd, const char* bytes, std::size_t size,
                                    FileWriteCall write = ::write);

}  // namespace platform
