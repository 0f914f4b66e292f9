#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/file_system.h"
#include "platform/web/page_files.h"

namespace platform {

// The writes to one of the page's files (PageFiles), gathered and handed to the page in large
// batches, with the outcome of every write as if it had been made at once: the browser's file
// calls cost as much for a 512-byte write as for a large one.
//
// A write is held back only while the browser's storage has room for it and for what is held
// already, with a batch to spare (PageFiles::room, as the browser told it before the program
// started, less what the page's files have taken since): such a write cannot fail for want of
// room and is reported as stored. Where the room runs short, what is held goes out and every
// write from there on goes to the page at once, so that a full quota fails at the very write,
// and leaves the very file, that writes made one at a time would. Should a batch fail all the
// same (the storage taken by others meanwhile), its writes are made again one at a time: the
// file keeps the whole writes that fit, the first that does not is the failure, reported at
// the write that sent the batch, and the rest of the batch is dropped. What is held goes out
// when the batch is full, at flush() and at finish().
class PageFileWrites {
 public:
  struct Settings {
    std::size_t batchBytes = 1 << 20;
  };

  // For `file`, which holds `size` bytes already; the writes start at its beginning.
  PageFileWrites(PageFiles& files, int file, std::uint64_t size, const Settings& settings);
  PageFileWrites(PageFiles& files, int file, std::uint64_t size)
      : PageFileWrites(files, file, size, Settings{}) {}

  // Writes at the position, which moves on past what was stored.
  TransferResult write(const char* bytes, std::size_t size);
  // Cuts the file to zero length (the position stays); what was held is dropped with the rest.
  FileStatus cut();
  // Hands the page everything held.
  FileStatus flush();
  // Before the file is handed over: flushes (best effort: a failure has been reported by
  // flush() already). The file's size.
  std::uint64_t finish();

  std::uint64_t size() const { return size_; }
  // What is held back, and whether the writes go to the page at once (for tests).
  std::size_t heldBytes() const { return heldSize_; }
  bool writingDirectly() const { return direct_; }

 private:
  FileStatus writeHeld();

  PageFiles& files_;
  int file_;
  Settings settings_;
  std::uint64_t position_ = 0;
  std::uint64_t size_ = 0;  // the file's size as the writes made it (what is held included)
  bool direct_ = false;
  // What is held, a batch's room: the copies into it are the compiler's own (one instruction
  // in WebAssembly, where the library's copy of a few hundred bytes calls out to JavaScript).
  std::unique_ptr<char[]> held_;
  std::size_t heldSize_ = 0;
  std::uint64_t heldAt_ = 0;           // where what is held goes
  std::vector<std::size_t> heldEnds_;  // where each held write ends in it
};

}  // namespace platform
