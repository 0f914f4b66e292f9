#pragma once

#include <vector>

#include "platform/display.h"
#include "platform/frame_clock.h"
#include "platform/frame_pacer.h"
#include "platform/viewport.h"
#include "platform/windows/win32.h"

namespace platform {

// The text screen in a Windows console, through its own cell buffer: the PC's cells written
// with WriteConsoleOutputW (glyphs for every byte, the attribute's 16 foreground and 8
// background colours, which are the console's own; blinking shows steady), the cursor with
// SetConsoleCursorPosition and SetConsoleCursorInfo (underline and half-block sizes).
//
// The screen is drawn at the top left of the console window as the program found it; a
// window smaller than the screen shows the part around the cursor (Viewport). Only cells that
// changed are written; while output streams, frames are paced (FramePacer) and the bell rings
// with the next frame. The program's first frame and every change of mode clear the window.
// At the end the cursor is put back as found and placed on the row after the last row the
// screen used, where the shell goes on.
class ConsoleDisplay : public Display {
 public:
  // Percentages of the cell the cursor fills.
  static constexpr DWORD kUnderlineSize = 13;  // two of sixteen scan lines
  static constexpr DWORD kHalfBlockSize = 50;

  // Frames are paced by `clock`; `frameInterval`: the least time between two frames while
  // output streams.
  ConsoleDisplay(HANDLE output, FrameClock& clock,
                 FramePacer::Clock::duration frameInterval = FramePacer::kInterval);
  ~ConsoleDisplay() override;
  ConsoleDisplay(const ConsoleDisplay&) = delete;
  ConsoleDisplay& operator=(const ConsoleDisplay&) = delete;

  DisplayClass displayClass() const override { return DisplayClass::vga; }
  DisplayState startup() const override { return {}; }
  void startupCells(ScreenBuffer&) const override {}
  void setMode(VideoMode mode, int columns, int rows) override;
  void present(ScreenBuffer& cells, bool complete) override;
  // Lines streaming through the bottom row may wait until the pacer lets the next frame out.
  bool frameDue() const override { return finished_ || pacer_.frameDue(clock_.now(), false); }
  void bell() override;
  void finish(ScreenBuffer& cells) override;

  // The console's window changed size: the screen is drawn again at once at the new size (a
  // wait for a key makes no frames of its own).
  void resized();

  // The part of the screen the window shows.
  const Viewport& viewport() const { return view_; }

 private:
  void begin();
  void takeWindowSize();
  void clearWindow();
  void placeCursor(const ScreenBuffer& cells);
  // Sounds the console's bell.
  void ring();

  HANDLE output_;
  FrameClock& clock_;
  bool started_ = false;
  bool finished_ = false;
  bool resized_ = false;
  ScreenBuffer* lastScreen_ = nullptr;  // the screen of the last frame
  bool clearFirst_ = true;
  COORD origin_{0, 0};    // the window's top left cell in the buffer
  SHORT windowRows_ = 0;  // the window's size
  SHORT windowColumns_ = 0;
  SHORT bufferRows_ = 0;
  WORD startupAttributes_ = 0x07;
  CONSOLE_CURSOR_INFO startupCursor_{25, TRUE};

  FramePacer pacer_;
  // What the console shows of the screen: the viewport's cells, row by row; cells not known
  // are marked by a character of 0xFFFF.
  std::vector<CHAR_INFO> shown_;
  int screenRows_ = 0;
  int screenColumns_ = 0;
  Viewport view_;
  std::vector<CHAR_INFO> frame_;

  bool cursorKnown_ = false;
  bool cursorVisible_ = false;
  DWORD cursorSize_ = 0;
  COORD cursorAt_{-1, -1};
};

}  // namespace platform
