#pragma once

#include "platform/screen_buffer.h"

namespace platform {

// What text sizes the display hardware can show.
enum class DisplayClass {
  monochrome,  // 80 x 25 only
  cga,         // 40 or 80 columns, 25 rows
  ega200,      // an EGA driving a 200-line colour monitor: 25 rows only
  ega,         // 25 or 43 rows
  vga,         // 25, 43 or 50 rows
};

enum class VideoMode { colourText, monoText, graphics };

// The mode, size and cursor of the console as the program found it.
struct DisplayState {
  VideoMode mode = VideoMode::colourText;
  int columns = 80;
  int rows = 25;
  int cursorRow = 1;
  int cursorColumn = 1;
};

// The console's text display. The cell grid itself is kept by the screen model in a
// ScreenBuffer; the display shows it.
class Display {
 public:
  virtual ~Display() = default;

  virtual DisplayClass displayClass() const = 0;
  // The state at program start; the cells the console showed then are copied into `cells`,
  // which has already been reset to the start-up size.
  virtual DisplayState startup() const = 0;
  virtual void startupCells(ScreenBuffer& cells) const = 0;
  // Re-programs the display for a mode and size (the caller clears its grid).
  virtual void setMode(VideoMode mode, int columns, int rows) = 0;
  // Shows the grid and takes its damage. With `complete` false the display may let the frame
  // wait (output that streams is shown at a bounded rate); with `complete` true it is shown now.
  virtual void present(ScreenBuffer& cells, bool complete) = 0;
  // Whether present(cells, false) now could show a frame. While it could not, the screen model
  // may keep the lines it streams out of the grid (they are in the grid before any frame).
  virtual bool frameDue() const { return true; }
  // Sounds the bell. A display that lets frames wait may ring it with its next frame, and ring
  // the bells asked for before that frame once.
  virtual void bell() = 0;
  // The last frame at the end of the program; the console is left as a shell expects it.
  virtual void finish(ScreenBuffer& cells) = 0;
};

}  // namespace platform
