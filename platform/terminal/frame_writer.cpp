#include "platform/terminal/frame_writer.h"

#include <algorithm>

namespace platform {

namespace {

void number(std::string& out, int n) {
  char digits[12];
  int length = 0;
  do {
    digits[length++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (length > 0) out += digits[--length];
}

}  // namespace

FrameWriter::FrameWriter(const TerminalProfile& profile)
    : profile_(profile), sgr_(profile.colours) {}

void FrameWriter::setWindow(int rows, int columns) {
  if (rows == windowRows_ && columns == windowColumns_) return;
  windowRows_ = rows;
  windowColumns_ = columns;
  invalidate();
}

void FrameWriter::start(std::string& out) {
  out += takeOverSequence();
  // The shell's lines go up into the terminal's history rather than being erased: as many
  // line feeds as the window has rows, from wherever the shell left the cursor, scroll every
  // row down to the cursor's out of the window and leave it blank.
  sgr_.reset(out);
  out.append(static_cast<std::size_t>(windowRows_ > 0 ? windowRows_ : 24), '\n');
  termRow_ = 0;
  termColumn_ = 0;
}

std::string FrameWriter::takeOverSequence() const {
  std::string out = "\x1b[?7l";
  if (profile_.metaSendsEscape) out += "\x1b[?1036s\x1b[?1036h";
  return out;
}

void FrameWriter::invalidate() { clearFirst_ = true; }

void FrameWriter::copyModel(const ScreenBuffer& screen) {
  // A screen of another size is a new screen: its viewport starts again at the top.
  if (screen.rows() != modelRows_ || screen.columns() != modelColumns_) {
    view_.top = 1;
    view_.left = 1;
    clearFirst_ = true;
  }
  modelRows_ = screen.rows();
  modelColumns_ = screen.columns();
  model_.resize(static_cast<std::size_t>(modelRows_) * static_cast<std::size_t>(modelColumns_));
  for (int r = 1; r <= modelRows_; ++r) {
    std::copy(screen.row(r), screen.row(r) + modelColumns_,
              model_.begin() + static_cast<std::ptrdiff_t>((r - 1) * modelColumns_));
  }
  cursorRow_ = std::clamp(screen.cursorRow, 1, modelRows_);
  cursorColumn_ = std::clamp(screen.cursorColumn, 1, modelColumns_);
  cursorShape_ = screen.cursorShape;
}

void FrameWriter::frame(std::string& out, ScreenBuffer& screen) {
  copyModel(screen);
  screen.clearDamage();
  render(out);
}

void FrameWriter::redraw(std::string& out) {
  if (model_.empty()) return;
  clearFirst_ = true;
  render(out);
}

void FrameWriter::render(std::string& out) {
  // The viewport: the whole screen when the window is large enough, else the window's size
  // around the cursor, moving only when the cursor would leave it.
  const Viewport view = Viewport::follow(view_, {modelRows_, modelColumns_},
                                         {windowRows_, windowColumns_}, cursorRow_, cursorColumn_);
  if (view.rows != view_.rows || view.columns != view_.columns) clearFirst_ = true;
  if (view.top != view_.top || view.left != view_.left) {
    std::fill(shadow_.begin(), shadow_.end(), Shown{kUnknown, 0});
  }
  view_ = view;

  const std::size_t mark = out.size();
  if (clearFirst_) {
    clearFirst_ = false;
    shadow_.assign(static_cast<std::size_t>(view_.rows) * static_cast<std::size_t>(view_.columns),
                   Shown{kUnknown, 0});
    eraseFrom(out, 1);
  }

  // The differences, and a full repaint instead when that comes out shorter.
  savedShadow_ = shadow_;
  const SgrEncoder sgrBefore = sgr_;
  const int rowBefore = termRow_;
  const int columnBefore = termColumn_;
  const std::size_t cellsMark = out.size();
  renderCells(out);
  const std::size_t diffBytes = out.size() - cellsMark;
  if (diffBytes > static_cast<std::size_t>(view_.rows) * static_cast<std::size_t>(view_.columns)) {
    const SgrEncoder sgrDiff = sgr_;
    const int rowDiff = termRow_;
    const int columnDiff = termColumn_;
    shadow_.swap(savedShadow_);
    std::fill(shadow_.begin(), shadow_.end(), Shown{kUnknown, 0});
    sgr_ = sgrBefore;
    termRow_ = rowBefore;
    termColumn_ = columnBefore;
    scratch_.clear();
    renderCells(scratch_);
    if (scratch_.size() < diffBytes) {
      out.resize(cellsMark);
      out += scratch_;
    } else {
      sgr_ = sgrDiff;
      termRow_ = rowDiff;
      termColumn_ = columnDiff;
    }
  }
  // The cursor is hidden while cells are written under it.
  if (out.size() > mark && cursorVisible_) {
    out.insert(mark, "\x1b[?25l");
    cursorVisible_ = false;
  }
  placeCursor(out);
}

void FrameWriter::renderCells(std::string& out) {
  for (int r = 1; r <= view_.rows; ++r) {
    const int screenRow = view_.top + r - 1;
    const int left = view_.left - 1;
    for (int c = 1; c <= view_.columns; ++c) {
      const Cell cell = model(screenRow, left + c);
      const Shown& now = shown(r, c);
      if (now.character == cell.character && now.attribute == cell.attribute) continue;
      // A short run of unchanged cells in the same colour is cheaper written than skipped.
      bool fill = termRow_ == r && termColumn_ >= 1 && termColumn_ < c && c - termColumn_ <= 3;
      for (int g = termColumn_; fill && g < c; ++g) {
        fill = model(screenRow, left + g).attribute == cell.attribute;
      }
      if (fill) {
        for (int g = termColumn_; g < c; ++g) putCell(out, r, g, model(screenRow, left + g));
      } else {
        moveTo(out, r, c);
      }
      putCell(out, r, c, cell);
    }
  }
}

void FrameWriter::eraseFrom(std::string& out, int row) {
  // In the terminal's own colours. Not with "erase display" from the top: terminals that keep
  // a history (tmux, VTE) move what a clear of the whole window erases into it.
  sgr_.reset(out);
  const int windowRows = windowRows_ > 0 ? windowRows_ : modelRows_;
  if (row == 1) {
    out += "\x1b[H\x1b[K";
    if (windowRows > 1) out += "\x1b[2H\x1b[J\x1b[H";
  } else {
    out += "\x1b[";
    number(out, row);
    out += "H\x1b[J";
  }
  termRow_ = row;
  termColumn_ = 1;
}

void FrameWriter::moveTo(std::string& out, int row, int column) {
  if (termRow_ == row && termColumn_ == column) return;
  if (termRow_ == row && column == 1) {
    out += '\r';
  } else if (termRow_ == row) {
    out += "\x1b[";
    number(out, column);
    out += 'G';
  } else if (row == 1 && column == 1) {
    out += "\x1b[H";
  } else {
    out += "\x1b[";
    number(out, row);
    if (column != 1) {
      out += ';';
      number(out, column);
    }
    out += 'H';
  }
  termRow_ = row;
  termColumn_ = column;
}

void FrameWriter::putCell(std::string& out, int row, int column, Cell cell) {
  sgr_.select(out, cell.attribute);
  out += profile_.glyphs.glyph(cell.character);
  shown(row, column) = Shown{cell.character, cell.attribute};
  const int windowColumns = windowColumns_ > 0 ? windowColumns_ : modelColumns_;
  if (column >= windowColumns) {
    // Autowrap is off: the cursor stays in the last column, which terminals treat differently.
    termRow_ = 0;
    termColumn_ = 0;
  } else {
    termColumn_ = column + 1;
  }
}

void FrameWriter::placeCursor(std::string& out) {
  const int row = cursorRow_ - view_.top + 1;
  const int column = cursorColumn_ - view_.left + 1;
  if (cursorShape_ == CursorShape::hidden || row < 1 || row > view_.rows || column < 1 ||
      column > view_.columns) {
    if (cursorVisible_) out += "\x1b[?25l";
    cursorVisible_ = false;
    return;
  }
  moveTo(out, row, column);
  setShape(out, cursorShape_);
  if (!cursorVisible_) out += "\x1b[?25h";
  cursorVisible_ = true;
}

void FrameWriter::setShape(std::string& out, CursorShape shape) {
  if (shape == termShape_) return;
  switch (profile_.cursor) {
    case CursorStyle::none:
      return;
    case CursorStyle::decscusr:
      out += shape == CursorShape::underline ? "\x1b[3 q" : "\x1b[1 q";
      break;
    case CursorStyle::linuxConsole:
      out += shape == CursorShape::underline ? "\x1b[?2c" : "\x1b[?4c";
      break;
  }
  termShape_ = shape;
  shapeChanged_ = true;
}

std::string FrameWriter::restoreSequence() const {
  std::string out = "\x1b[0m\x1b[r";
  if (profile_.cursor == CursorStyle::decscusr) out += "\x1b[0 q";
  if (profile_.cursor == CursorStyle::linuxConsole) out += "\x1b[?0c";
  out += "\x1b[?25h\x1b[?7h";
  if (profile_.metaSendsEscape) out += "\x1b[?1036r";
  return out;
}

void FrameWriter::finish(std::string& out) {
  sgr_.reset(out);
  if (shapeChanged_) {
    out += profile_.cursor == CursorStyle::decscusr ? "\x1b[0 q" : "\x1b[?0c";
    shapeChanged_ = false;
    termShape_ = CursorShape::hidden;
  }
  out += "\x1b[?25h\x1b[?7h";
  cursorVisible_ = true;
  if (profile_.metaSendsEscape) out += "\x1b[?1036r";
  const int last = lastUsedRow(view_, [this](int row, int column) { return model(row, column); });
  // Nothing stays painted below the last used row, and the shell's prompt comes right below
  // it (on the bottom row of the window, a line feed makes room).
  const int windowRows = windowRows_ > 0 ? windowRows_ : modelRows_;
  if (last < windowRows) {
    eraseFrom(out, last + 1);
  } else {
    out += "\x1b[";
    number(out, last);
    out += "H\r\n";
  }
  termRow_ = 0;
  termColumn_ = 0;
}

}  // namespace platform
