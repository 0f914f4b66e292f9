#include "platform/linux/posix_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_text.h"
#include "platform/linux/descriptor_writer.h"
#include "platform/linux/host_reason.h"
#include "platform/real_host.h"
#include "platform/terminal/diagnostic_text.h"

namespace platform {

std::string writeStandard(StandardStream stream, std::string_view text) {
  const WriteOutcome outcome =
      writeDescriptor(stream == StandardStream::output ? 1 : 2, text, {}, WriteRule{});
  return outcome.error == 0 ? std::string() : std::string(hostReason(outcome.error));
}

namespace {

// Standard output: a pipe's reader gets kReaderGraceMs once a stop request has come. Where the
// pipe could not be had without waits, the write waits inside write() until the stop signal
// interrupts it, and is not taken up again.
constexpr WriteRule kOutputRule{.giveUpWhenInterrupted = true};

}  // namespace

PosixStreams::PosixStreams(WakeDescriptor wake, bool reserveAhead)
    : wake_(wake),
      inputConsole_(::isatty(0) == 1),
      outputConsole_(::isatty(1) == 1),
      out_(kBlock, [this](std::string_view bytes) {
        // What the files hold back goes out before the text that follows it.
        if (beforeOutput_) beforeOutput_();
        return writeOut(bytes);
      }) {
  // A pipe gets a description of its own to write through without waiting (the shell's stays
  // as it is), so that a reader that stops reading cannot hold up a stop request.
  struct stat st {};
  const bool known = ::fstat(1, &st) == 0;
  // The null device is character device 1, 3 on Linux.
  outputDiscarded_ =
      known && S_ISCHR(st.st_mode) && ::major(st.st_rdev) == 1 && ::minor(st.st_rdev) == 3;
  if (!outputConsole_ && known && S_ISFIFO(st.st_mode)) {
    const int own = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (own >= 0) outFd_ = own;
    // A pipe of a MiB (the most an unprivileged process may ask for, by default) takes a block
    // in a few writes and lets the reader take large reads: the text of a batch run goes
    // through it several times faster than through the 64 KiB a pipe starts with. Where it
    // cannot be had, the pipe stays as it is.
    ::fcntl(outFd_, F_SETPIPE_SZ, 1 << 20);
  }
  // A disk file written from the end of its data gets its space reserved ahead. Not one opened
  // for appending: others may be appending to it too.
  const int status = outputConsole_ ? -1 : ::fcntl(1, F_GETFL);
  if (reserveAhead && status >= 0 && (status & O_APPEND) == 0 && S_ISREG(st.st_mode)) {
    const off_t position = ::lseek(1, 0, SEEK_CUR);
    if (position >= 0 && position == st.st_size) {
      reservation_ = SpaceReservation::start(1, position, {});
      outEnd_ = position;
    }
  }
}

PosixStreams::~PosixStreams() {
  flush();
  endReservation();
  if (outFd_ != 1) ::close(outFd_);
}

void PosixStreams::endReservation() {
  if (!reservation_ || reservation_->stopped()) return;
  // What was reserved and not used is given back, unless someone else has written to the file
  // past the program's text (their bytes are not the program's to cut).
  struct stat st {};
  if (::fstat(1, &st) == 0 && st.st_size == outEnd_) {
    reservation_->release();
  } else {
    reservation_->stop();
  }
}

void PosixStreams::reserveFor(std::size_t size) {
  if (reservation_->stopped()) return;
  // Someone else writing through the same description moves the position: the reservation is
  // left as it is.
  if (::lseek(1, 0, SEEK_CUR) != outEnd_) {
    reservation_->stop();
    return;
  }
  // Where no more can be reserved, what was and is not used is given back before the text goes
  // out, so that it meets the disk as it would have without a reservation.
  if (!reservation_->cover(outEnd_ + static_cast<off_t>(size))) reservation_->release();
}

void PosixStreams::write(std::string_view bytes) { out_.write(bytes); }

void PosixStreams::flush() {
  // Also with nothing to write: a flush comes before every wait for input.
  if (out_.empty() && beforeOutput_) beforeOutput_();
  out_.flush();
}

bool PosixStreams::writeOut(std::string_view bytes) {
  if (reservation_) reserveFor(bytes.size());
  const WriteOutcome outcome = writeDescriptor(outFd_, bytes, wake_, kOutputRule);
  if (outcome.error == 0 && !outcome.gaveUp) {
    outEnd_ += static_cast<off_t>(bytes.size());
    return true;
  }
  if (reservation_ && !reservation_->stopped()) reservation_->release();
  outputBroken_ = true;
  // Output given up because a stop request came while the reader took nothing is no failure
  // of the output (the run ends by the stop), only the rest not written.
  if (outcome.gaveUp) return false;
  // A reader that has gone is a stop request of its own (SIGPIPE); only where that signal was
  // ignored does the broken pipe count as lost output.
  if (outcome.error == EPIPE && wake_.raised()) return false;
  outputFailure_ = hostReason(outcome.error);
  return false;
}

std::optional<std::uint8_t> PosixStreams::readByte() {
  if (inPos_ < inLen_) return static_cast<std::uint8_t>(in_[inPos_++]);
  if (inputEnded_) return std::nullopt;
  flush();
  for (;;) {
    const WakeDescriptor::Waited waited = wake_.waitFor(0, POLLIN, -1);
    if (waited == WakeDescriptor::Waited::failed) {
      inputEnded_ = true;
      return std::nullopt;
    }
    if (waited == WakeDescriptor::Waited::woken) return std::nullopt;
    if (waited != WakeDescriptor::Waited::ready) continue;
    const ssize_t n = ::read(0, in_, sizeof in_);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      inputEnded_ = true;
      return std::nullopt;
    }
    inLen_ = static_cast<std::size_t>(n);
    inPos_ = 1;
    return static_cast<std::uint8_t>(in_[0]);
  }
}

std::string PosixStreams::outputText(std::string_view cp437) const {
  return byteWiseText(cp437, [this](std::uint8_t byte) { return textGlyphs_.glyph(byte); });
}

void PosixStreams::writeDiagnostic(std::string_view line) {
  if (beforeOutput_) beforeOutput_();
  // Standard error may be the same file as standard output (2>&1): the diagnostic would move
  // the file on past the text and leave the reservation behind it. The reservation ends first,
  // while the file still ends at the text, and the rest of the text goes out without one.
  endReservation();
  std::string text = hostDiagnostic(line, textGlyphs_);
  text += '\n';
  writeDescriptor(2, text, wake_, WriteRule{});
}

}  // namespace platform
