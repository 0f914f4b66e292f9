#pragma once

#include <chrono>
#include <string>

#include "platform/display.h"

namespace platform {

// The text screen on a terminal (ANSI escape sequences, code page 437 glyphs as UTF-8), drawn
// at the top left of the main screen. Frames are coalesced to at most about 60 a second while
// output streams; a complete frame is sent whenever one is asked for.
class TerminalDisplay : public Display {
 public:
  explicit TerminalDisplay(int fd);
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  DisplayClass displayClass() const override { return DisplayClass::vga; }
  DisplayState startup() const override { return {}; }
  void startupCells(ScreenBuffer&) const override {}
  void setMode(VideoMode mode, int columns, int rows) override;
  void present(ScreenBuffer& cells, bool complete) override;
  void bell() override;
  void finish(ScreenBuffer& cells) override;

 private:
  void frame(ScreenBuffer& cells);
  void send(const std::string& bytes);
  void restore();

  int fd_;
  bool started_ = false;
  bool finished_ = false;
  bool repaint_ = true;
  int lastUsedRow_ = 0;
  std::chrono::steady_clock::time_point lastFrame_{};
  std::string out_;
};

}  // namespace platform
