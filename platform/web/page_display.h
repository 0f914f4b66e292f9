#pragma once

#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/frame_clock.h"
#include "platform/frame_pacer.h"

namespace platform {

// One frame for the page: the rows that changed since the frame before, the cursor and the
// bell. The page keeps the cells; a frame tells it what to change.
struct PageFrame {
  int columns = 80;
  int rows = 25;
  // For each changed row: its index (0-based) and its cells, character and attribute in turn.
  std::vector<int> changedRows;
  std::vector<std::uint8_t> cells;  // changedRows.size() x columns x 2 bytes
  int cursorRow = 0;                // 0-based, on the screen
  int cursorColumn = 0;
  CursorShape cursorShape = CursorShape::hidden;
  bool bell = false;
  bool last = false;  // the program's last frame: the page keeps it
  // The sentences (lines of items) printed so far and their attribute (ScreenBuffer's).
  std::uint64_t itemLines = 0;
  std::uint8_t itemAttribute = 0x07;
};

// Where the frames go: the page.
class PageScreen {
 public:
  virtual ~PageScreen() = default;
  virtual void show(const PageFrame& frame) = 0;
};

// The text screen in a page: a VGA-class display of the 16 PC colours that the page draws
// from its own copy of the cells. Frames are paced as on a terminal (FramePacer): while
// output streams at most about 60 a second, a complete frame at once; a frame carries only the
// rows that differ from what the page shows, and a bell asked for since the frame before.
class PageDisplay : public Display {
 public:
  PageDisplay(PageScreen& screen, FrameClock& clock);

  DisplayClass displayClass() const override { return DisplayClass::vga; }
  DisplayState startup() const override { return {}; }
  void startupCells(ScreenBuffer&) const override {}
  void setMode(VideoMode mode, int columns, int rows) override;
  void present(ScreenBuffer& cells, bool complete) override;
  bool frameDue() const override;
  void bell() override;
  void finish(ScreenBuffer& cells) override;

  std::uint64_t frames() const { return frames_; }

 private:
  void send(ScreenBuffer& cells, bool last);

  PageScreen& screen_;
  FrameClock& clock_;
  FramePacer pacer_;
  int columns_ = 80;
  int rows_ = 25;
  std::vector<Cell> shown_;  // what the page shows, row by row
  bool finished_ = false;
  bool cursorShown_ = false;
  PageFrame frame_;
  std::uint64_t frames_ = 0;
};

}  // namespace platform
