#include "platform/linux/terminal_display.h"

#include <unistd.h>

#include <cerrno>

#include "platform/linux/cp437.h"

namespace platform {

namespace {

// PC colour numbers have red and blue the other way round from ANSI.
int ansiColour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

void appendSgr(std::string& out, std::uint8_t attribute) {
  const int foreground = attribute & 15;
  const int background = (attribute >> 4) & 7;
  out += "\x1b[0;";
  if (attribute & 0x80) out += "5;";
  out += std::to_string(foreground >= 8 ? 90 + ansiColour(foreground & 7) : 30 + ansiColour(foreground));
  out += ';';
  out += std::to_string(40 + ansiColour(background));
  out += 'm';
}

}  // namespace

TerminalDisplay::TerminalDisplay(int fd) : fd_(fd) {}

TerminalDisplay::~TerminalDisplay() { restore(); }

void TerminalDisplay::setMode(VideoMode, int, int) { repaint_ = true; }

void TerminalDisplay::present(ScreenBuffer& cells, bool complete) {
  const auto now = std::chrono::steady_clock::now();
  if (!complete && now - lastFrame_ < std::chrono::milliseconds(16)) return;
  lastFrame_ = now;
  frame(cells);
}

void TerminalDisplay::frame(ScreenBuffer& cells) {
  out_.clear();
  if (!started_) {
    started_ = true;
    out_ += "\x1b[?7l\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
  }
  const bool all = repaint_ || cells.pendingScrolls() > 0;
  if (repaint_) out_ += "\x1b[0m\x1b[H\x1b[2J";
  repaint_ = false;
  for (int r = 1; r <= cells.rows(); ++r) {
    if (!all && !cells.rowDamaged(r)) continue;
    out_ += "\x1b[" + std::to_string(r) + ";1H";
    int attribute = -1;
    const Cell* row = cells.row(r);
    for (int c = 0; c < cells.columns(); ++c) {
      if (row[c].attribute != attribute) {
        attribute = row[c].attribute;
        appendSgr(out_, row[c].attribute);
      }
      out_ += cp437Glyph(row[c].character);
      if (row[c].character != 0x20 && row[c].character != 0 && r > lastUsedRow_) lastUsedRow_ = r;
    }
  }
  out_ += "\x1b[0m";
  const int column = cells.cursorColumn > cells.columns() ? cells.columns() : cells.cursorColumn;
  out_ += "\x1b[" + std::to_string(cells.cursorRow) + ";" + std::to_string(column) + "H";
  switch (cells.cursorShape) {
    case CursorShape::hidden:
      out_ += "\x1b[?25l";
      break;
    case CursorShape::underline:
      out_ += "\x1b[3 q\x1b[?25h";
      break;
    case CursorShape::lowerHalf:
      out_ += "\x1b[1 q\x1b[?25h";
      break;
  }
  cells.clearDamage();
  send(out_);
}

void TerminalDisplay::bell() { send("\a"); }

void TerminalDisplay::finish(ScreenBuffer& cells) {
  frame(cells);
  lastUsedRow_ = 0;
  for (int r = 1; r <= cells.rows(); ++r) {
    for (int c = 1; c <= cells.columns(); ++c) {
      if (cells.at(r, c).character != 0x20 || (cells.at(r, c).attribute & 0x70) != 0) {
        lastUsedRow_ = r;
      }
    }
  }
  send("\x1b[" + std::to_string(lastUsedRow_ + 1) + ";1H");
  restore();
}

void TerminalDisplay::restore() {
  if (finished_ || !started_) return;
  finished_ = true;
  send("\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h");
}

void TerminalDisplay::send(const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t size = bytes.size();
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace platform
