// The frames the writer produces, fed to a real terminal emulator (libvterm), must leave the
// emulator showing the model: text, colours, blink, cursor.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/linux/cp437.h"
#include "platform/linux/frame_writer.h"

#ifdef QB_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

using platform::Cell;
using platform::CursorShape;
using platform::FrameWriter;
using platform::ScreenBuffer;

#ifdef QB_HAVE_VTERM

// The Unicode code point of a code page 437 byte's glyph.
std::uint32_t codePoint(std::uint8_t byte) {
  // The glyph is UTF-8 text, so its length selects the mask for the lead byte. For example, C2 B0
  // gives (2 << 6) | 0x30 = 0xB0, the degree sign.
  const std::string_view g = platform::cp437Glyph(byte);
  const auto b = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(g[i]));
  };
  if (g.size() == 1) return b(0);
  if (g.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
}

// PC and ANSI colour numbers differ only in which end holds red and blue, so bits 0 and 2 change
// places and green stays: 3 becomes 6, 5 stays 5.
int ansi(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

// Wraps a libvterm terminal so that a test can feed it bytes and read back cells and cursor.
// Position and cells are asked for when needed, but visibility and shape are only announced
// through settermprop, so they are stored here as they arrive.
class Emulator {
 public:
  Emulator(int rows, int columns) : rows_(rows), columns_(columns) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // A lambda without captures converts to the plain function pointer that libvterm wants; the
    // object itself comes back through user.
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      auto* self = static_cast<Emulator*>(user);
      if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = value->boolean != 0;
      if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape = value->number;
      return 1;
    };
    // libvterm keeps this pointer and does not copy the table, so callbacks_ has to be a member
    // that lives as long as vt_.
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  // The screen belongs to vt_ and is freed with it.
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void resize(int rows, int columns) {
    // The stored size must follow the emulator's, because difference() takes its loop limits from
    // rows() and columns().
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vt_, rows, columns);
  }
  VTermScreenCell cell(int row, int column) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
    return c;
  }
  VTermPos cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  bool cursorVisible = true;
  int cursorShape = VTERM_PROP_CURSORSHAPE_BLOCK;

 private:
  int rows_;
  int columns_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
};

// Compares what the emulator shows with the screen; returns the first difference.
std::string difference(const Emulator& term, const ScreenBuffer& screen,
                       const platform::Viewport& view) {
  const int rows = std::min(screen.rows(), term.rows());
  const int columns = std::min(screen.columns(), term.columns());
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      // Maps a window position to the screen: with the view's top at 20, window row 1 shows screen
      // row 20 and window row 30 shows row 49.
      const Cell want = screen.at(view.top + r - 1, view.left + c - 1);
      const VTermScreenCell got = term.cell(r, c);
      const std::string where = "row " + std::to_string(r) + " column " + std::to_string(c);
      if (got.chars[0] != codePoint(want.character)) {
        return where + ": character " + std::to_string(got.chars[0]) + " instead of " +
               std::to_string(codePoint(want.character));
      }
      const int fg = want.attribute & 15;
      const int bg = (want.attribute >> 4) & 7;
      // The colour has to be a palette entry; the terminal's default foreground fails even if it
      // looks the same. Bright colours are the indexes from 8 up, so PC colour 12 is expected as
      // ansi(4) + 8 = 9.
      if (!VTERM_COLOR_IS_INDEXED(&got.fg) ||
          got.fg.indexed.idx != ansi(fg & 7) + (fg >= 8 ? 8 : 0)) {
        return where + ": foreground";
      }
      if (!VTERM_COLOR_IS_INDEXED(&got.bg) || got.bg.indexed.idx != ansi(bg)) {
        return where + ": background";
      }
      if ((got.attrs.blink != 0) != ((want.attribute & 0x80) != 0)) return where + ": blink";
      if (got.attrs.bold != 0) return where + ": bold";
    }
    // Window columns beyond the screen stay blank.
    for (int c = columns + 1; c <= term.columns(); ++c) {
      // A window larger than the screen may hold leftovers here after a resize or a scroll; 0 and
      // space both pass as blank.
      const std::uint32_t ch = term.cell(r, c).chars[0];
      if (ch != 0 && ch != ' ') return "row " + std::to_string(r) + ": text right of the screen";
    }
  }
  for (int r = rows + 1; r <= term.rows(); ++r) {
    for (int c = 1; c <= term.columns(); ++c) {
      const std::uint32_t ch = term.cell(r, c).chars[0];
      if (ch != 0 && ch != ' ') return "row " + std::to_string(r) + ": text below the screen";
    }
  }
  const bool shown = screen.cursorShape != CursorShape::hidden;
  if (term.cursorVisible != shown) return "cursor visibility";
  // Position and shape are compared only for a visible cursor, so the writer may leave a hidden
  // one anywhere.
  if (shown) {
    const VTermPos pos = term.cursor();
    if (pos.row != screen.cursorRow - view.top ||
        pos.col != std::min(screen.cursorColumn, screen.columns()) - view.left) {
      return "cursor at " + std::to_string(pos.row + 1) + "," + std::to_string(pos.col + 1);
    }
    // Every visible shape other than underline is expected as a block, lowerHalf included.
    const int shape = screen.cursorShape == CursorShape::underline
                          ? VTERM_PROP_CURSORSHAPE_UNDERLINE
                          : VTERM_PROP_CURSORSHAPE_BLOCK;
    if (term.cursorShape != shape) return "cursor shape";
  }
  return {};
}

struct OracleCase {
  int windowRows;
  int windowColumns;
  unsigned seed;
};

class TerminalOracle : public ::testing::TestWithParam<OracleCase> {};

// Many random edits, scrolls of every length, mode changes, cursor moves and shape changes,
// with a frame taken at random moments: after every frame the emulator shows the model.
TEST_P(TerminalOracle, EmulatorShowsTheModelAfterEveryFrame) {
  const OracleCase param = GetParam();
  std::mt19937 random(param.seed);
  // Both bounds are included, so pick(0, 19) has 20 outcomes.
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };

  platform::TerminalProfile profile;
  profile.colours = platform::ColourMode::sixteen;
  profile.cursor = platform::CursorStyle::decscusr;
  FrameWriter writer(profile);
  Emulator term(param.windowRows, param.windowColumns);
  writer.setWindow(param.windowRows, param.windowColumns);

  ScreenBuffer screen;
  screen.reset(80, 50, 49, Cell{0x20, 0x07});
  std::string out;
  writer.start(out);
  int frames = 0;
  int scrollFrames = 0;
  for (int step = 0; step < 3000; ++step) {
    // Read anew on each step, because case 12 changes the height between 50 and 25.
    const int rows = screen.rows();
    const auto attribute = static_cast<std::uint8_t>(pick(0, 255));
    switch (pick(0, 19)) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4: {
        const int row = pick(1, rows);
        const int column = pick(1, 80);
        // The longest run ends exactly on column 80: from column 75 that is 6 cells.
        const int length = pick(1, 81 - column);
        std::vector<Cell> run;
        for (int i = 0; i < length; ++i)
          run.push_back({static_cast<std::uint8_t>(pick(0, 255)), attribute});
        screen.put(row, column, run.data(), length);
        break;
      }
      case 5:
      case 6:
      case 7:
      case 8: {
        // Long bursts of up to 70 lines replace the scrolling rows completely, while the common
        // short ones leave most rows merely moved; the two call for different frames.
        const int count = pick(1, 3) == 1 ? pick(1, 70) : pick(1, 4);
        for (int i = 0; i < count; ++i) {
          const std::string text = "line " + std::to_string(step) + "/" + std::to_string(i);
          screen.scrollUp(1, rows - 1, Cell{0x20, attribute});
          std::vector<Cell> run;
          for (char ch : text) run.push_back({static_cast<std::uint8_t>(ch), 0x03});
          screen.put(rows - 1, 1, run.data(), static_cast<int>(run.size()));
        }
        break;
      }
      case 9:
        screen.scrollUp(1, rows, Cell{0x20, attribute});
        break;
      case 10:
        screen.fill(pick(1, rows), 1, 80, Cell{0x20, attribute});
        break;
      case 11:
        if (pick(0, 9) == 0) screen.fillAll(Cell{0x20, attribute});
        break;
      case 12:
        if (pick(0, 19) == 0) {
          const int newRows = rows == 50 ? 25 : 50;
          screen.reset(80, newRows, newRows - 1, Cell{0x20, 0x07});
          writer.invalidate();
        }
        break;
      case 13:
        screen.cursorRow = pick(1, rows);
        // Column 81 is allowed on purpose: it stands for a cursor just past the last column, which
        // difference() expects on column 80.
        screen.cursorColumn = pick(1, 81);
        break;
      case 14:
        screen.cursorShape = static_cast<CursorShape>(pick(0, 2));
        break;
      default: {
        out.clear();
        writer.frame(out, screen);
        // Scrolling is recognised from the bytes: a sequence ending in r, as the one that sets the
        // scroll region does, followed directly by another sequence, or a line feed.
        if (out.find("r\x1b[") != std::string::npos || out.find('\n') != std::string::npos)
          ++scrollFrames;
        term.feed(out);
        ++frames;
        // Stops at the first wrong frame, since later frames build on what the emulator already
        // shows. The viewport is asked for after frame(), so that the comparison uses the current
        // one.
        ASSERT_EQ(difference(term, screen, writer.viewport()), "") << "after frame " << frames;
        // A frame is never longer than a full repaint of the window plus its moves.
        EXPECT_LT(out.size(), static_cast<std::size_t>(param.windowRows * 80 * 16));
        break;
      }
    }
  }
  // Guards against a run that passes because it took few frames or never scrolled.
  EXPECT_GT(frames, 100);
  EXPECT_GT(scrollFrames, 10);
}

// The fields are rows, columns and seed. The 5 x 20 window shows only a small part of the screen,
// and the 60 x 100 one leaves blank space on both sides that difference() checks.
INSTANTIATE_TEST_SUITE_P(Windows, TerminalOracle,
                         ::testing::Values(OracleCase{50, 80, 1}, OracleCase{50, 80, 2},
                                           OracleCase{24, 80, 3}, OracleCase{60, 100, 4},
                                           OracleCase{20, 60, 5}, OracleCase{25, 80, 6},
                                           OracleCase{5, 20, 7}));

// A resize: the next frame clears the window and draws the screen again at the new size.
TEST(TerminalOracleResize, ResizeRedrawsCompletely) {
  platform::TerminalProfile profile;
  profile.cursor = platform::CursorStyle::decscusr;
  FrameWriter writer(profile);
  Emulator term(50, 80);
  writer.setWindow(50, 80);
  ScreenBuffer screen;
  screen.reset(80, 50, 49, Cell{0x20, 0x1E});
  for (int r = 1; r <= 50; ++r)
    screen.put(r, 1, Cell{static_cast<std::uint8_t>('A' + r % 26), 0x4F});
  // With the cursor on row 49, a window of 30 rows can end there and start at 49 - 30 + 1 = 20,
  // leaving row 50 out of sight.
  screen.cursorRow = 49;
  screen.cursorShape = CursorShape::lowerHalf;
  std::string out;
  writer.start(out);
  writer.frame(out, screen);
  term.feed(out);
  ASSERT_EQ(difference(term, screen, writer.viewport()), "");

  // The new window is lower but wider than the old one, so a single redraw is checked both for a
  // cut-off height and for blank columns 81 to 90.
  term.resize(30, 90);
  writer.setWindow(30, 90);
  out.clear();
  writer.redraw(out);
  term.feed(out);
  EXPECT_EQ(writer.viewport().top, 20);  // rows 20 to 49: the cursor row stays visible
  EXPECT_EQ(difference(term, screen, writer.viewport()), "");
}

#else

TEST(TerminalOracle, NeedsLibvterm) { GTEST_SKIP() << "libvterm-dev is not installed"; }

#endif

}  // namespace
