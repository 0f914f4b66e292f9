#include "platform/linux/terminal_display.h"

namespace platform {

TerminalDisplay::TerminalDisplay(TerminalSession& session, const TerminalProfile& profile,
                                 FrameClock& clock)
    : session_(session),
      writer_(profile),
      clock_(clock),
      pacer_(FramePacer::kInterval + clock.resolution()) {}

TerminalDisplay::~TerminalDisplay() {
  if (started_ && !finished_) {
    session_.writeAll(pending_);
    session_.writeAll(writer_.restoreSequence());
  }
}

void TerminalDisplay::begin() {
  started_ = true;
  int rows = 0;
  int columns = 0;
  session_.windowSize(rows, columns);
  writer_.setWindow(rows, columns);
  writer_.start(out_);
  std::string emergency = writer_.restoreSequence();
  emergency += "\x1b[999;1H\r\n";
  session_.setEmergencyBytes(emergency, writer_.takeOverSequence());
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
    if (!pending_.empty()) session_.writeAll(pending_);
    pending_.clear();
    session_.writeAll(out_);
  } else {
    pending_ += out_;
    session_.writeSome(pending_);
  }
  out_.clear();
}

void TerminalDisplay::frameMade() {
  if (pacer_.frameMade(clock_.now())) out_ += '\a';
}

void TerminalDisplay::present(ScreenBuffer& cells, bool complete) {
  if (finished_) {
    cells.clearDamage();
    return;
  }
  // While output streams the terminal may still have the last frame to take: this one waits
  // (its damage stays).
  if (!complete && !pending_.empty()) {
    session_.writeSome(pending_);
    if (!pending_.empty()) return;
  }
  if (!pacer_.frameDue(clock_.now(), complete)) return;
  if (!started_) begin();
  takeEvents();
  writer_.frame(out_, cells);
  frameMade();
  if (!out_.empty()) ++frames_;
  // A complete frame also sees that the terminal has taken what was still waiting.
  if (out_.empty() && (pending_.empty() || !complete)) return;
  send(complete);
}

bool TerminalDisplay::frameDue() const {
  // Bytes the terminal has still to take do not make a frame due: no frame goes out before the
  // pacer lets it, and the lines streaming through wait as bytes till then.
  return finished_ || pacer_.frameDue(clock_.now(), false);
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
  frameMade();
  ++frames_;
  send(true);
}

void TerminalDisplay::bell() {
  if (!finished_) pacer_.ringBell();
}

void TerminalDisplay::finish(ScreenBuffer& cells) {
  if (finished_) return;
  if (!started_) {
    // Nothing was ever shown: the terminal is left as it was.
    finished_ = true;
    cells.clearDamage();
    session_.end({});
    return;
  }
  takeEvents();
  writer_.frame(out_, cells);
  frameMade();
  writer_.finish(out_);
  ++frames_;
  bytes_ += out_.size();
  if (!pending_.empty()) session_.writeAll(pending_);
  pending_.clear();
  finished_ = true;
  session_.end(out_);
  out_.clear();
}

}  // namespace platform
