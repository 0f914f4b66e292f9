#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <stdexcept>

namespace testing_support {

// A pipe whose ends close with it (Linux), `flags` on both (O_NONBLOCK): a descriptor to write
// to or wait on, or a stop request's wake descriptor, which put() makes readable.
class Pipe {
 public:
  explicit Pipe(int flags = 0) {
    if (::pipe2(ends_, O_CLOEXEC | flags) != 0) throw std::runtime_error("pipe2");
  }
  ~Pipe() {
    for (int fd : ends_) ::close(fd);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int readEnd() const { return ends_[0]; }
  int writeEnd() const { return ends_[1]; }
  // One byte in: the read end becomes readable.
  void put() const {
    if (::write(ends_[1], "x", 1) != 1) throw std::runtime_error("write to a pipe");
  }
  // How many bytes the pipe holds before a write to it has to wait.
  std::size_t capacity() const { return static_cast<std::size_t>(::fcntl(ends_[1], F_GETPIPE_SZ)); }

 private:
  int ends_[2] = {-1, -1};
};

}  // namespace testing_support
