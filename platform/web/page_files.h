#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/file_system.h"

namespace platform {

// Where the page keeps the bytes of the files the program writes: files of the browser's own
// (the Origin Private File System), opened before the program starts, since the browser opens
// them only while the program would have to wait. Each of them takes one file of the program,
// from its opening for writing to its close, when the page offers it for download.
class PageFiles {
 public:
  virtual ~PageFiles() = default;

  // An empty file for the next file opened for writing (its number), or -1 when none is left.
  virtual int take() = 0;
  // Writes the bytes at offset `at`: all of them, or none with the failure (a full quota is
  // noRoom).
  virtual TransferResult write(int file, std::uint64_t at, const char* bytes, std::size_t size) = 0;
  // How many more bytes the browser's storage takes before it is full, as far as the page
  // knows: what it had when the program started, less what the page's files took since.
  virtual std::uint64_t room() = 0;
  // Makes the file `size` bytes long (what is added reads as zeros).
  virtual FileStatus resize(int file, std::uint64_t size) = 0;
  // The file is complete and `size` bytes long: the page offers it for download as `name`.
  virtual void handOver(int file, std::string_view name, std::uint64_t size) = 0;
};

}  // namespace platform
