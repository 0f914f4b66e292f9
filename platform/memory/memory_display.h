#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"

namespace platform {

// An in-memory display for tests: any display class, any start-up state and contents.
// present() copies the grid, so the test sees what the console would show.
class MemoryDisplay : public Display {
 public:
  explicit MemoryDisplay(DisplayClass displayClass = DisplayClass::vga, DisplayState startup = {});

  // Start-up contents, row by row (rows shorter than the width are padded with blanks).
  void setStartupText(const std::vector<std::string>& rows, std::uint8_t attribute = 0x07);

  DisplayClass displayClass() const override { return class_; }
  DisplayState startup() const override { return startup_; }
  void startupCells(ScreenBuffer& cells) const override;
  void setMode(VideoMode mode, int columns, int rows) override;
  void present(ScreenBuffer& cells, bool complete) override;
  bool frameDue() const override { return framesDue; }
  void bell() override { ++bells_; }
  void finish(ScreenBuffer& cells) override;

  // Called after every frame, for tests that look at the screen while the program runs.
  std::function<void(const MemoryDisplay&)> onPresent;
  // Whether a frame that may wait would be shown now (frameDue()).
  bool framesDue = true;

  // What is shown: text of row r (columns characters), attribute of a cell.
  std::string rowText(int r) const;
  std::uint8_t attributeAt(int r, int c) const;
  int columns() const { return shown_.columns(); }
  int rows() const { return shown_.rows(); }
  int cursorRow() const { return shown_.cursorRow; }
  int cursorColumn() const { return shown_.cursorColumn; }
  CursorShape cursorShape() const { return shown_.cursorShape; }
  VideoMode mode() const { return mode_; }

  int bells() const { return bells_; }
  int modeChanges() const { return modeChanges_; }
  int completeFrames() const { return completeFrames_; }
  bool finished() const { return finished_; }

 private:
  DisplayClass class_;
  DisplayState startup_;
  std::vector<std::string> startupRows_;
  std::uint8_t startupAttribute_ = 0x07;
  VideoMode mode_;
  ScreenBuffer shown_;
  int bells_ = 0;
  int modeChanges_ = 0;
  int completeFrames_ = 0;
  bool finished_ = false;
};

}  // namespace platform
