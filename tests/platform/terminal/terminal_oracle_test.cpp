// The frames the writer produces, fed to a real terminal emulator (libvterm), must leave the
// emulator showing the model: text, colours, blink, cursor.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/cp437.h"
#include "platform/terminal/frame_writer.h"
#include "support/printers.h"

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
  // Rebuilds the code point from the glyph's UTF-8 bytes: the lead byte gives its low 5 or 4 bits,
  // and the bytes after it give 6 each. C3 A9 becomes (3 << 6) | 0x29 = 0xE9; E2 94 80 becomes
  // 0x2000 | 0x500 | 0 = 0x2500. Any length other than 1 or 2 is read as three bytes.
  const std::string_view g = platform::cp437Glyph(byte);
  const auto b = [&](std::size_t i) {
    // The step through uint8_t matters where char is signed: 0xC3 would otherwise widen to
    // 0xFFFFFFC3.
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(g[i]));
  };
  if (g.size() == 1) return b(0);
  if (g.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
}

// Swaps bits 0 and 2, because PC colours keep blue in the low bit and ANSI keeps red there: 4
// becomes 1, 1 becomes 4, 6 becomes 3, and 2 stays 2. Bits above the low three are dropped, so the
// caller adds brightness itself.
int ansi(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

// Owns one libvterm instance and keeps what that library only reports through callbacks:
// scrolled-off rows, cursor visibility and cursor shape. libvterm holds pointers to this object
// and to callbacks_, so the object must stay at its address until vterm_free; that is why copying
// is deleted.
class Emulator {
 public:
  Emulator(int rows, int columns) : rows_(rows), columns_(columns) {
    vt_ = vterm_new(rows, columns);
    // The glyphs arrive as UTF-8; without this mode the bytes of one box-drawing character would
    // not be joined into one cell.
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.sb_pushline = [](int width, const VTermScreenCell* cells, void* user) {
      auto* self = static_cast<Emulator*>(user);
      std::string line;
      // A cell whose first character is 0 was never written and ends the line. Characters outside
      // ASCII are kept as '?', enough to show that a row was pushed.
      for (int c = 0; c < width && cells[c].chars[0] != 0; ++c) {
        line += static_cast<char>(cells[c].chars[0] < 128 ? cells[c].chars[0] : '?');
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      self->history.push_back(line);
      return 1;
    };
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      auto* self = static_cast<Emulator*>(user);
      if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = value->boolean != 0;
      if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape = value->number;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    // The reset comes after the callbacks are set, so that the cursor properties it establishes
    // reach the fields below.
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vt_, rows, columns);
  }
  // Rows and columns count from 1 here, as in ScreenBuffer, while libvterm counts from 0. cursor()
  // hands back the library's own position, still counted from 0.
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
  // The rows scrolled off the top into the terminal's history (their text, trailing blanks
  // cut), oldest first.
  std::vector<std::string> history;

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
  // Only the part that both have is compared cell by cell: a 50 x 80 screen in a 20 x 60 window
  // gives 20 rows of 60. The viewport then says which screen cell belongs at window row 1, column
  // 1.
  const int rows = std::min(screen.rows(), term.rows());
  const int columns = std::min(screen.columns(), term.columns());
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      const Cell want = screen.at(view.top + r - 1, view.left + c - 1);
      const VTermScreenCell got = term.cell(r, c);
      const std::string where = "row " + std::to_string(r) + " column " + std::to_string(c);
      if (got.chars[0] != codePoint(want.character)) {
        return where + ": character " + std::to_string(got.chars[0]) + " instead of " +
               std::to_string(codePoint(want.character));
      }
      // The low four bits are the foreground, the next three the background, and the top bit is
      // blink. 0x9E gives foreground 14, expected as index ansi(6) + 8 = 11, and background 1,
      // expected as index 4, with blink on.
      const int fg = want.attribute & 15;
      const int bg = (want.attribute >> 4) & 7;
      if (!VTERM_COLOR_IS_INDEXED(&got.fg) ||
          got.fg.indexed.idx != ansi(fg & 7) + (fg >= 8 ? 8 : 0)) {
        return where + ": foreground";
      }
      if (!VTERM_COLOR_IS_INDEXED(&got.bg) || got.bg.indexed.idx != ansi(bg)) {
        return where + ": background";
      }
      if ((got.attrs.blink != 0) != ((want.attribute & 0x80) != 0)) return where + ": blink";
      // Bright colours have to come as palette indexes 8 to 15; a writer that sent bold instead
      // would be caught here even if the index matched.
      if (got.attrs.bold != 0) return where + ": bold";
    }
    // Window columns beyond the screen stay blank.
    for (int c = columns + 1; c <= term.columns(); ++c) {
      // An untouched cell holds 0 and an erased or overwritten one may hold a space, so both count
      // as blank. Colours are not checked outside the screen.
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
  if (shown) {
    const VTermPos pos = term.cursor();
    // The emulator's position counts from 0, so subtracting the viewport's origin is enough:
    // screen row 49 with top 20 is position 29. The model's column may be 81, one past the last,
    // and is then expected on column 80.
    if (pos.row != screen.cursorRow - view.top ||
        pos.col != std::min(screen.cursorColumn, screen.columns()) - view.left) {
      return "cursor at " + std::to_string(pos.row + 1) + "," + std::to_string(pos.col + 1);
    }
    const int shape = screen.cursorShape == CursorShape::underline
                          ? VTERM_PROP_CURSORSHAPE_UNDERLINE
                          : VTERM_PROP_CURSORSHAPE_BLOCK;
    if (term.cursorShape != shape) return "cursor shape";
  }
  // The empty string means that everything matched; the tests compare with "" so that a failure
  // prints the place of the difference.
  return {};
}

struct OracleCase {
  int windowRows;
  int windowColumns;
  unsigned seed;
};

// GoogleTest finds this overload through the namespace of OracleCase. The fields are stored rows
// first but printed columns first, as window sizes are usually written.
void PrintTo(const OracleCase& c, std::ostream* os) {
  *os << c.windowColumns << "x" << c.windowRows << " window, seed " << c.seed;
}

class TerminalOracle : public ::testing::TestWithParam<OracleCase> {};

// Many random edits, scrolls of every length, mode changes, cursor moves and shape changes,
// with a frame taken at random moments: after every frame the emulator shows the model, and
// nothing the program shows ever enters the terminal's history.
TEST_P(TerminalOracle, EmulatorShowsTheModelAfterEveryFrame) {
  const OracleCase param = GetParam();
  // The fixed seed makes a failing run repeatable with the same standard library; the
  // distribution's results may differ between library implementations.
  std::mt19937 random(param.seed);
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
  term.feed(out);
  ASSERT_EQ(term.history.size(), 1u);  // the blank row the cursor stood on
  int frames = 0;
  int scrollFrames = 0;
  bool scrolled = false;
  for (int step = 0; step < 3000; ++step) {
    const int rows = screen.rows();
    const auto attribute = static_cast<std::uint8_t>(pick(0, 255));
    // Of the 20 equally likely values, 0 to 4 write text, 5 to 8 scroll in lines and 15 to 19 take
    // a frame. About 750 of the 3000 steps are therefore frames, with several edits often piling
    // up between two of them.
    switch (pick(0, 19)) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4: {
        const int row = pick(1, rows);
        const int column = pick(1, 80);
        // Keeps the run inside its row: column 1 allows up to 80 cells, column 80 just one.
        const int length = pick(1, 81 - column);
        std::vector<Cell> run;
        run.reserve(static_cast<std::size_t>(length));
        for (int i = 0; i < length; ++i)
          run.push_back({static_cast<std::uint8_t>(pick(0, 255)), attribute});
        screen.put(row, column, run.data(), length);
        break;
      }
      case 5:
      case 6:
      case 7:
      case 8: {
        // One time in three the count may reach 70, more than the 49 rows that scroll on a 50-row
        // screen, so the whole area can be replaced between two frames. Otherwise it is 1 to 4,
        // like ordinary output.
        const int count = pick(1, 3) == 1 ? pick(1, 70) : pick(1, 4);
        for (int i = 0; i < count; ++i) {
          const std::string text = "line " + std::to_string(step) + "/" + std::to_string(i);
          // The last row is left out and must stay in place while the rows above it move; case 9
          // scrolls it as well.
          screen.scrollUp(1, rows - 1, Cell{0x20, attribute});
          scrolled = true;
          std::vector<Cell> run;
          for (char ch : text) run.push_back({static_cast<std::uint8_t>(ch), 0x03});
          screen.put(rows - 1, 1, run.data(), static_cast<int>(run.size()));
        }
        break;
      }
      case 9:
        screen.scrollUp(1, rows, Cell{0x20, attribute});
        scrolled = true;
        break;
      case 10:
        screen.fill(pick(1, rows), 1, 80, Cell{0x20, attribute});
        break;
      case 11:
        if (pick(0, 9) == 0) screen.fillAll(Cell{0x20, attribute});
        break;
      case 12:
        // With the outer switch this happens about once in 400 steps, often enough for a few
        // switches between 50 and 25 rows in a run.
        if (pick(0, 19) == 0) {
          const int newRows = rows == 50 ? 25 : 50;
          screen.reset(80, newRows, newRows - 1, Cell{0x20, 0x07});
          writer.invalidate();
        }
        break;
      case 13:
        screen.cursorRow = pick(1, rows);
        screen.cursorColumn = pick(1, 81);
        break;
      case 14:
        screen.cursorShape = static_cast<CursorShape>(pick(0, 2));
        break;
      default: {
        // Cleared first because the writer appends, and the length check below is meant for this
        // frame alone: at 50 rows its limit is 50 * 80 * 16 = 64000 bytes.
        out.clear();
        writer.frame(out, screen);
        // Counts frames that follow at least one scroll, however many scrolls there were, so that
        // the check at the end can tell that scrolling was really exercised.
        if (scrolled) ++scrollFrames;
        scrolled = false;
        term.feed(out);
        ++frames;
        ASSERT_EQ(difference(term, screen, writer.viewport()), "") << "after frame " << frames;
        // A frame is never longer than a full repaint of the window plus its moves.
        EXPECT_LT(out.size(), static_cast<std::size_t>(param.windowRows * 80 * 16));
        break;
      }
    }
  }
  // These lower bounds keep the test from passing on a run that hardly drew or scrolled. The
  // history must still hold just the one row that start() pushed up.
  EXPECT_GT(frames, 100);
  EXPECT_GT(scrollFrames, 10);
  EXPECT_EQ(term.history.size(), 1u) << "rows went into the terminal's history";
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, TerminalOracle,
                         ::testing::Values(OracleCase{50, 80, 1}, OracleCase{50, 80, 2},
                                           OracleCase{24, 80, 3}, OracleCase{60, 100, 4},
                                           OracleCase{20, 60, 5}, OracleCase{25, 80, 6},
                                           OracleCase{5, 20, 7}),
                         [](const ::testing::TestParamInfo<OracleCase>& c) {
                           return std::to_string(c.param.windowColumns) + "x" +
                                  std::to_string(c.param.windowRows) + "Seed" +
                                  std::to_string(c.param.seed);
                         });

// A resize: the next frame clears the window and draws the screen again at the new size.
TEST(TerminalOracleResize, ResizeRedrawsCompletely) {
  platform::TerminalProfile profile;
  profile.cursor = platform::CursorStyle::decscusr;
  FrameWriter writer(profile);
  Emulator term(50, 80);
  writer.setWindow(50, 80);
  ScreenBuffer screen;
  screen.reset(80, 50, 49, Cell{0x20, 0x1E});
  // Each row starts with a letter of its own, repeating only after 26 rows, so a picture shifted
  // by a row or so cannot pass. Row 20, the first one expected after the resize, has 'U'.
  for (int r = 1; r <= 50; ++r)
    screen.put(r, 1, Cell{static_cast<std::uint8_t>('A' + r % 26), 0x4F});
  screen.cursorRow = 49;
  screen.cursorShape = CursorShape::lowerHalf;
  std::string out;
  writer.start(out);
  writer.frame(out, screen);
  term.feed(out);
  ASSERT_EQ(difference(term, screen, writer.viewport()), "");

  term.resize(30, 90);
  // Both sides must learn the new size before any bytes are made or read. redraw() is not given
  // the screen, so the picture has to come from what the writer holds since the last frame.
  writer.setWindow(30, 90);
  out.clear();
  writer.redraw(out);
  term.feed(out);
  EXPECT_EQ(writer.viewport().top, 20);  // rows 20 to 49: the cursor row stays visible
  EXPECT_EQ(difference(term, screen, writer.viewport()), "");
}

// The terminal's history over a whole run: the shell's lines go up into it at the start, the
// streaming text area adds nothing (not even rows half drawn), and at the end the last screen
// stays with nothing painted below its last used row and the cursor right below that.
TEST(TerminalOracleHistory, HoldsTheShellsLinesAndNothingTheProgramDrew) {
  platform::TerminalProfile profile;
  profile.cursor = platform::CursorStyle::decscusr;
  FrameWriter writer(profile);
  Emulator term(60, 100);
  writer.setWindow(60, 100);
  term.feed("qb$ ls\r\nkamat\r\nqb$ quillborrow\r\n");

  std::string out;
  writer.start(out);
  ScreenBuffer screen;
  screen.reset(80, 50, 49, Cell{0x20, 0x07});
  for (int i = 1; i <= 400; ++i) {
    screen.scrollUp(1, 49, Cell{0x20, 0x07});
    const std::string text = "sentence " + std::to_string(i);
    for (std::size_t c = 0; c < text.size(); ++c) {
      screen.put(49, static_cast<int>(c) + 1, Cell{static_cast<std::uint8_t>(text[c]), 0x0B});
      // Frames now and then, some of them with a row half written.
      if ((i * 7 + static_cast<int>(c)) % 23 == 0) {
        writer.frame(out, screen);
        term.feed(out);
        out.clear();
      }
    }
  }
  writer.frame(out, screen);
  term.feed(out);
  out.clear();
  ASSERT_EQ(difference(term, screen, writer.viewport()), "");
  EXPECT_EQ(term.history, (std::vector<std::string>{"qb$ ls", "kamat", "qb$ quillborrow", ""}));

  // The farewell: 80 x 25 in grey on black, its last text on row 3.
  screen.reset(80, 25, 24, Cell{0x20, 0x07});
  const std::string bye = " Kiitos";
  for (std::size_t c = 0; c < bye.size(); ++c) {
    screen.put(3, static_cast<int>(c) + 1, Cell{static_cast<std::uint8_t>(bye[c]), 0x07});
  }
  writer.frame(out, screen);
  writer.finish(out);
  term.feed(out);
  EXPECT_EQ(term.history.size(), 4u);
  std::string wrong;  // the first cell painted where it should not be, or the reverse
  for (int r = 1; r <= 60 && wrong.empty(); ++r) {
    for (int c = 1; c <= 100 && wrong.empty(); ++c) {
      const VTermScreenCell cell = term.cell(r, c);
      const bool painted = r <= 3 && c <= 80;
      const bool blank = cell.chars[0] == 0 || cell.chars[0] == ' ';
      if (VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) == painted || (!painted && !blank)) {
        wrong = "row " + std::to_string(r) + " column " + std::to_string(c);
      }
    }
  }
  EXPECT_EQ(wrong, "");
  EXPECT_EQ(term.cell(3, 2).chars[0], static_cast<std::uint32_t>('K'));
  EXPECT_EQ(term.cursor().row, 3);  // row 4: the shell's prompt comes there
  EXPECT_EQ(term.cursor().col, 0);
}

#endif

}  // namespace
