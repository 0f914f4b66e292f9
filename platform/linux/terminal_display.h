#pragma once

#include <cstdint>
#include <string>

#include "platform/display.h"
#include "platform/frame_clock.h"
#include "platform/frame_pacer.h"
#include "platform/linux/terminal_session.h"
#include "platform/terminal/frame_writer.h"

namespace platform {

// The text screen on a terminal: a VGA-class display drawn at the top left of the main
// screen (never the alternate one), so the last screen stays visible after the end.
//
// Frames are paced (FramePacer): while output streams, at most about 60 a second, and a frame
// waits while the terminal has not taken the last one, so the program never waits for the
// terminal; a complete frame is written whole before any wait for a key and at the end. Bells
// ring with the next frame, at most one a frame. A resize or a return from suspension redraws
// completely.
class TerminalDisplay : public Display {
 public:
  // Frames are paced by `clock`; a stop request cuts the waits for the terminal short (the
  // session's).
  TerminalDisplay(TerminalSession& session, const TerminalProfile& profile, FrameClock& clock);
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  DisplayClass displayClass() const override { return DisplayClass::vga; }
  DisplayState startup() const override { return {}; }
  void startupCells(ScreenBuffer&) const override {}
  void setMode(VideoMode mode, int columns, int rows) override;
  void present(ScreenBuffer& cells, bool complete) override;
  bool frameDue() const override;
  void bell() override;
  void finish(ScreenBuffer& cells) override;

  // Redraws at once when a resize or a return from suspension asked for it (the keyboard
  // calls this while it waits).
  void refresh();

  // What was sent so far.
  std::uint64_t frames() const { return frames_; }
  std::uint64_t bytes() const { return bytes_; }

 private:
  void begin();
  void takeEvents();
  void send(bool wait);
  // The bell after the frame being built, when one is waiting; the frame counts as made.
  void frameMade();

  TerminalSession& session_;
  FrameWriter writer_;
  FrameClock& clock_;
  bool started_ = false;
  bool finished_ = false;
  FramePacer pacer_;
  std::string out_;      // the frame being built
  std::string pending_;  // bytes the terminal has not taken yet
  std::uint64_t frames_ = 0;
  std::uint64_t bytes_ = 0;
};

}  // namespace platform
