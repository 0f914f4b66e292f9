#pragma once

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

// A pseudo-terminal whose terminal side a thread reads as fast as it can (Linux): the program
// side's descriptor for a display to write to, what arrived, and a reader that can be told to
// stop reading. With `keep` false what arrives is only counted.
class PseudoTerminal {
 public:
  explicit PseudoTerminal(int rows = 50, int columns = 80, bool keep = true) : keep_(keep) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ok_ = ::openpty(&master_, &slave_, nullptr, nullptr, &size) == 0;
    if (!ok_) return;
    reader_ = std::thread([this] { read(); });
  }
  ~PseudoTerminal() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (ok_) {
      ::close(slave_);
      ::close(master_);
    }
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return ok_; }
  int slave() const { return slave_; }
  void pause(bool paused) { paused_ = paused; }
  // Everything read so far, once the terminal side has been quiet for a moment.
  std::string received() {
    std::size_t last = ~std::size_t{0};
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      std::lock_guard<std::mutex> lock(mutex_);
      if (received_.size() == last) return received_;
      last = received_.size();
    }
  }
  std::uint64_t drained() const { return drained_; }

 private:
  void read() {
    char buffer[65536];
    while (!stop_) {
      if (paused_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      pollfd in{master_, POLLIN, 0};
      if (::poll(&in, 1, 5) <= 0) continue;
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      drained_ += static_cast<std::uint64_t>(n);
      if (!keep_) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      received_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  bool keep_;
  bool ok_ = false;
  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<bool> paused_{false};
  std::atomic<std::uint64_t> drained_{0};
  std::mutex mutex_;
  std::string received_;
  std::thread reader_;
};

}  // namespace testing_support
