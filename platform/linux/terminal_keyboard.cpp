/*
 * Terminal bytes become keys along one path: readInput() polls, reads and feeds the decoder, and
 * the public calls differ in how long they let it wait and whether they take the key. The
 * decoder's deadline shortens the waits, so that its timed work is done even when no byte comes.
 * Once a read finds the end or fails for good, ended_ stays set and nothing more is read.
 */
#include "platform/linux/terminal_keyboard.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace platform {

TerminalKeyboard::TerminalKeyboard(TerminalSession* session, WakeDescriptor wake, bool linuxConsole,
                                   GlyphSet glyphs)
    : session_(session),
      fd_(session != nullptr && session->hasInput() ? session->inputFd() : -1),
      wake_(wake),
      linuxConsole_(linuxConsole),
      decoder_(std::move(glyphs)) {}

KeyDecoder::Millis TerminalKeyboard::now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TerminalKeyboard::readInput(int timeoutMs) {
  // fd_ is -1 whenever session_ is null, so this return also guards the uses of session_ below.
  if (fd_ < 0 || ended_) return;
  const int refreshFd = session_->refreshFd();
  pollfd fds[3] = {{fd_, POLLIN, 0}, {wake_.fd(), POLLIN, 0}, {refreshFd, POLLIN, 0}};
  const int ready = ::poll(fds, 3, timeoutMs);
  if (ready > 0 && (fds[2].revents & POLLIN) != 0) {
    if (onRefresh) {
      onRefresh();
    } else {
      session_->takeEvents();  // nothing to redraw without a display
    }
  }
  // A hang-up may come without POLLIN; the read must still be tried, or ended_ would stay false
  // and each later poll return at once.
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    char bytes[256];
    const ssize_t n = ::read(fd_, bytes, sizeof bytes);
    if (n > 0) {
      if (linuxConsole_) {
        // The console's shift state (TIOCL_GETSHIFTSTATE): Shift 1, Ctrl 4, Alt 8.
        char state = 6;
        if (::ioctl(fd_, TIOCLINUX, &state) == 0) {
          decoder_.setHeldModifiers((state & 1) != 0, (state & 4) != 0, (state & 8) != 0);
        }
      }
      decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n)), now());
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      ended_ = true;  // the terminal is gone (hang-up)
    }
  }
  // Runs after a timeout too, which is how a passed deadline takes effect.
  decoder_.advance(now());
}

bool TerminalKeyboard::keyWaiting() {
  if (!decoder_.hasKey()) readInput(0);
  return decoder_.hasKey();
}

std::optional<KeyPress> TerminalKeyboard::waitKey() {
  while (!decoder_.hasKey()) {
    if (fd_ < 0 || ended_) return std::nullopt;
    if (wake_.raised()) return std::nullopt;
    const KeyDecoder::Millis deadline = decoder_.deadline();
    int timeout = -1;
    // Clamped because poll takes a negative timeout as endless: a deadline 10 ms past gives 0, not
    // -10.
    if (deadline >= 0)
      timeout = static_cast<int>(std::max<KeyDecoder::Millis>(0, deadline - now()));
    readInput(timeout);
  }
  return decoder_.takeKey();
}

void TerminalKeyboard::awaitKey(int timeoutMs) {
  if (decoder_.hasKey()) return;
  if (fd_ < 0 || ended_) {
    // No key can come; wait all the same, so that a polling loop does not spin.
    wake_.pause(timeoutMs);
    return;
  }
  const KeyDecoder::Millis deadline = decoder_.deadline();
  int timeout = timeoutMs;
  if (deadline >= 0) {
    timeout =
        std::min(timeout, static_cast<int>(std::max<KeyDecoder::Millis>(0, deadline - now())));
  }
  readInput(timeout);
}

void TerminalKeyboard::flush() {
  decoder_.clear();
  // Drops what the kernel has queued but read() has not yet fetched; the decoder's own keys went
  // above.
  if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
}

void TerminalKeyboard::restoreBreakChecking() {
  if (session_ != nullptr) session_->restoreBreakChecking();
}

}  // namespace platform
