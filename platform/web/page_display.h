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
  // Whether a frame that may wait is due, asking the clock only every stride_-th time.
  bool streamingFrameDue() const;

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
  // Asking the page's clock costs a call into JavaScript, which a stream of sentences would
  // make for every line: while output streams, the clock is asked every stride_-th time only,
  // a stride made from how often the display was asked during the interval before, so that it
  // is asked about kLooksAnInterval times an interval whatever the pace. A complete frame (a
  // wait for a key comes next) starts again from asking every time.
  static constexpr std::uint32_t kLooksAnInterval = 32;
  mutable std::uint32_t stride_ = 1;
  mutable std::uint32_t unasked_ = 0;     // the times not asked since the clock last was
  mutable std::uint32_t sinceFrame_ = 0;  // the times asked since the last frame
  mutable bool due_ = false;              // the clock said a frame is due; none made since
};

}  // namespace platform
