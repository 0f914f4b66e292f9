#include "platform/linux/terminal_display.h"

#include <time.h>

namespace platform {

namespace {

constexpr auto kFrameInterval = std::chrono::microseconds(16'667);

// The frame clock. Every line at the terminal asks it, so it is the coarse monotonic clock, a
// read of memory where the fine one reads the processor's counter. It lags the fine clock by
// up to its resolution, which is added to the interval, so that frames are never closer than
// kFrameInterval.
std::chrono::steady_clock::time_point frameClock() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::chrono::steady_clock::time_point(std::chrono::seconds(now.tv_sec) +
                                               std::chrono::nanoseconds(now.tv_nsec));
}

std::chrono::nanoseconds frameClockResolution();

// Whether a frame may follow one taken at `last`.
bool intervalPassed(std::chrono::steady_clock::time_point last) {
  static const std::chrono::nanoseconds kLag = frameClockResolution();
  return frameClock() - last >= kFrameInterval + kLag;
}

std::chrono::nanoseconds frameClockResolution() {
  timespec resolution{};
  if (::clock_getres(CLOCK_MONOTONIC_COARSE, &resolution) != 0)
    return std::chrono::milliseconds(10);
  return std::chrono::seconds(resolution.tv_sec) + std::chrono::nanoseconds(resolution.tv_nsec);
}

}  // namespace

TerminalDisplay::TerminalDisplay(TerminalSession& session, TerminalProfile profile, int wakeFd)
    : session_(session), writer_(profile), wakeFd_(wakeFd) {}

TerminalDisplay::~TerminalDisplay() {
  if (started_ && !finished_) {
    session_.writeAll(pending_, wakeFd_);
    session_.writeAll(writer_.restoreSequence(), wakeFd_);
  }
}

void TerminalDisplay::begin() {
  started_ = true;
  int rows = 0;
  int columns = 0;
  session_.windowSize(rows, columns);
  writer_.setWindow(rows, columns);
  std::string takeOver;
  writer_.start(takeOver);
  std::string emergency = writer_.restoreSequence();
  emergency += "\x1b[999;1H\r\n";
  session_.setEmergencyBytes(emergency, takeOver);
  out_ += takeOver;
}

void TerminalDisplay::takeEvents() {
  const TerminalSession::Events events = session_.takeEvents();
  if (events.resized) {
    int rows = 0;
    int columns = 0;
    session_.windowSize(rows, columns);
    writer_.setWindow(rows, columns);
  }
  // Terminals reflow their lines on a resize; after a suspension anything may be shown.
  if (events.resized || events.continued) writer_.invalidate();
}

void TerminalDisplay::setMode(VideoMode, int, int) { writer_.invalidate(); }

void TerminalDisplay::send(bool wait) {
  bytes_ += out_.size();
  if (wait) {
    if (!pending_.empty()) session_.writeAll(pending_, wakeFd_);
    pending_.clear();
    session_.writeAll(out_, wakeFd_);
  } else {
    pending_ += out_;
    session_.writeSome(pending_);
  }
  out_.clear();
}

void TerminalDisplay::present(ScreenBuffer& cells, bool complete) {
  if (finished_) {
    cells.clearDamage();
    return;
  }
  if (!complete) {
    // The terminal still has the last frame to take: this one waits (its damage stays).
    if (!pending_.empty()) {
      session_.writeSome(pending_);
      if (!pending_.empty()) return;
    }
    if (started_ && !intervalPassed(lastFrame_)) return;
    lastFrame_ = frameClock();
  } else {
    lastFrame_ = frameClock();
  }
  if (!started_) begin();
  takeEvents();
  writer_.frame(out_, cells);
  if (!out_.empty()) ++frames_;
  // A complete frame also sees that the terminal has taken what was still waiting.
  if (out_.empty() && (pending_.empty() || !complete)) return;
  send(complete);
}

bool TerminalDisplay::frameDue() const {
  return finished_ || !started_ || !pending_.empty() || intervalPassed(lastFrame_);
}

void TerminalDisplay::refresh() {
  if (!started_ || finished_) {
    session_.takeEvents();  // the first frame takes the size anyway; after the end nothing
    return;
  }
  const TerminalSession::Events events = session_.takeEvents();
  if (!events.resized && !events.continued) return;
  if (events.resized) {
    int rows = 0;
    int columns = 0;
    session_.windowSize(rows, columns);
    writer_.setWindow(rows, columns);
  }
  writer_.redraw(out_);
  ++frames_;
  send(true);
}

void TerminalDisplay::bell() {
  if (finished_) return;
  out_ += '\a';
  send(true);
}

void TerminalDisplay::finish(ScreenBuffer& cells) {
  if (finished_) return;
  if (!started_) {
    // Nothing was ever shown: the terminal is left as it was.
    finished_ = true;
    cells.clearDamage();
    session_.end({}, wakeFd_);
    return;
  }
  takeEvents();
  writer_.frame(out_, cells);
  writer_.finish(out_);
  ++frames_;
  bytes_ += out_.size();
  if (!pending_.empty()) session_.writeAll(pending_, wakeFd_);
  pending_.clear();
  finished_ = true;
  session_.end(out_, wakeFd_);
  out_.clear();
}

}  // namespace platform
