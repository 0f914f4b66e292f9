#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen_buffer.h"
#include "platform/terminal/sgr_encoder.h"
#include "platform/terminal/terminal_profile.h"
#include "platform/viewport.h"

namespace platform {

// The bytes that make a terminal show the PC screen. It keeps a shadow of what the terminal
// shows and sends only the differences: SGR and cursor position are cached, and a frame is a
// full repaint when that is cheaper. The screen is drawn at the top left of the main screen;
// a window smaller than the screen shows a viewport of its size that keeps the cursor in view.
//
// The terminal's history (scrollback) is kept clean: at the start the shell's lines are
// scrolled up into it; while the program runs the terminal never scrolls (a scroll of the
// text area is drawn in place, as terminals put rows a scroll region moves out into the
// history, half drawn or not) and nothing is erased in a way that moves rows there; at the end
// nothing stays painted below the last used row. Autowrap is off while the program runs.
// Pure: the caller writes the bytes.
class FrameWriter {
 public:
  explicit FrameWriter(const TerminalProfile& profile);

  // The terminal's window size (rows, columns); 0 means unknown (taken as the screen's size).
  void setWindow(int rows, int columns);

  // What takes the terminal over at the start: its modes (takeOverSequence()), and the
  // shell's lines scrolled up into the terminal's history, which leaves the window blank.
  void start(std::string& out);
  // The modes the program runs in (autowrap off, Alt sending Esc), also after a suspension.
  std::string takeOverSequence() const;
  // The next frame: the terminal is made to show `screen`, whose damage is taken.
  void frame(std::string& out, ScreenBuffer& screen);
  // The next frame clears the window and repaints everything (a new size, a resize, a
  // return from suspension, a terminal whose contents are unknown).
  void invalidate();
  // Shows the last frame again from scratch (after a resize or a continue).
  void redraw(std::string& out);
  // The end: colours, cursor shape and visibility, autowrap and modes put back, the rows below
  // the last used row of the screen erased in the terminal's own colours, and the cursor on
  // the row after it (the shell prompt comes there).
  void finish(std::string& out);
  // What puts the terminal's modes back, for an emergency (no positioning).
  std::string restoreSequence() const;

  const Viewport& viewport() const { return view_; }
  int windowRows() const { return windowRows_; }
  int windowColumns() const { return windowColumns_; }

 private:
  struct Shown {
    std::uint16_t character;  // kUnknown: not known what the terminal shows there
    std::uint8_t attribute;
  };
  static constexpr std::uint16_t kUnknown = 0xFFFF;

  void copyModel(const ScreenBuffer& screen);
  void render(std::string& out);
  void renderCells(std::string& out);
  // Erases the window from `row` down (all of it from row 1) without moving rows into the
  // terminal's history; the cursor ends in column 1 of `row`.
  void eraseFrom(std::string& out, int row);
  void moveTo(std::string& out, int row, int column);
  void putCell(std::string& out, int row, int column, Cell cell);
  void placeCursor(std::string& out);
  void setShape(std::string& out, CursorShape shape);
  Shown& shown(int row, int column) {
    return shadow_[static_cast<std::size_t>((row - 1) * view_.columns + (column - 1))];
  }
  const Cell& model(int row, int column) const {
    return model_[static_cast<std::size_t>((row - 1) * modelColumns_ + (column - 1))];
  }

  TerminalProfile profile_;
  SgrEncoder sgr_;
  int windowRows_ = 0;
  int windowColumns_ = 0;

  // The screen as the program last showed it.
  std::vector<Cell> model_;
  int modelRows_ = 0;
  int modelColumns_ = 0;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  CursorShape cursorShape_ = CursorShape::hidden;

  // What the terminal shows: rows 1 to view_.rows and columns 1 to view_.columns of the
  // window, cell (r, c) showing screen cell (view_.top + r - 1, view_.left + c - 1).
  std::vector<Shown> shadow_;
  Viewport view_;
  bool clearFirst_ = true;
  int termRow_ = 0;  // 0: the terminal cursor's position is not known
  int termColumn_ = 0;
  bool cursorVisible_ = true;  // as far as we know the terminal shows its cursor at start
  bool shapeChanged_ = false;
  CursorShape termShape_ = CursorShape::hidden;  // hidden: the terminal's own shape

  std::vector<Shown> savedShadow_;
  std::string scratch_;
};

}  // namespace platform
