#include "platform/linux/terminal_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

TerminalKeyboard::TerminalKeyboard(int fd, int wakeFd) : fd_(fd), wakeFd_(wakeFd) {
  if (fd_ < 0 || ::tcgetattr(fd_, &original_) != 0) {
    fd_ = -1;
    return;
  }
  termios raw = original_;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw_ = ::tcsetattr(fd_, TCSADRAIN, &raw) == 0;
}

TerminalKeyboard::~TerminalKeyboard() { restoreBreakChecking(); }

void TerminalKeyboard::restoreBreakChecking() {
  if (raw_) ::tcsetattr(fd_, TCSADRAIN, &original_);
  raw_ = false;
}

bool TerminalKeyboard::readAvailable(int timeoutMs) {
  if (fd_ < 0) return false;
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  const int ready = ::poll(fds, wakeFd_ >= 0 ? 2 : 1, timeoutMs);
  if (ready <= 0 || (fds[0].revents & POLLIN) == 0) return false;
  unsigned char bytes[64];
  const ssize_t n = ::read(fd_, bytes, sizeof bytes);
  if (n <= 0) return false;
  for (ssize_t i = 0; i < n; ++i) {
    std::uint8_t byte = bytes[i];
    if (byte == 0x7F) byte = 8;  // the Backspace key
    keys_.push_back({byte, 0});
  }
  return true;
}

bool TerminalKeyboard::keyWaiting() {
  if (keys_.empty()) readAvailable(0);
  return !keys_.empty();
}

std::optional<KeyPress> TerminalKeyboard::waitKey() {
  while (keys_.empty()) {
    if (fd_ < 0) return std::nullopt;
    if (!readAvailable(-1)) {
      pollfd wake{wakeFd_, POLLIN, 0};
      if (wakeFd_ >= 0 && ::poll(&wake, 1, 0) > 0) return std::nullopt;
    }
  }
  const KeyPress key = keys_.front();
  keys_.pop_front();
  return key;
}

void TerminalKeyboard::flush() {
  keys_.clear();
  if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
}

}  // namespace platform
