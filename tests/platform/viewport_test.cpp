#include "platform/viewport.h"

#include <gtest/gtest.h>

#include "support/printers.h"

namespace {

using platform::Extent;
using platform::Viewport;

constexpr Extent kScreen{50, 80};

// The cursor moving about an 80 x 50 screen in a 60 x 20 window. Along a row the part shown
// moves only when the cursor would leave it, and only as far as brings it back; on a new row
// it starts as far left as keeps the cursor in view; up and down it moves as little as it can.
TEST(Viewport, FollowsTheCursorInBothDirections) {
  const struct {
    int row;
    int column;
    int top;
    int left;
  } steps[] = {
      {1, 1, 1, 1},      // start: top left
      {20, 60, 1, 1},    // the far corner of the window: nothing moves
      {21, 60, 2, 1},    // one row below: one row down
      {21, 61, 2, 2},    // one column right along the row: one column across
      {21, 81, 2, 21},   // the deferred wrap counts as the last column
      {21, 40, 2, 21},   // back along the row, inside the part shown: nothing moves
      {21, 20, 2, 20},   // left of it: it starts at the cursor
      {22, 70, 3, 11},   // a new row: as much as fits left of the cursor
      {30, 40, 11, 1},   // another, with the cursor in the first 60 columns: from column 1
      {5, 1, 5, 1},      // up to the top part
      {50, 80, 31, 21},  // the bottom right corner of the screen
      {60, 99, 31, 21},  // a cursor beyond the screen is taken at its edge
  };
  Viewport view;
  for (const auto& step : steps) {
    view = Viewport::follow(view, kScreen, {20, 60}, step.row, step.column);
    SCOPED_TRACE(testing::Message() << "cursor " << step.row << "," << step.column);
    EXPECT_EQ(view.top, step.top);
    EXPECT_EQ(view.left, step.left);
    EXPECT_EQ(view.rows, 20);
    EXPECT_EQ(view.columns, 60);
    EXPECT_TRUE(view.shows(std::min(step.row, 50), std::min(step.column, 80)));
  }
}

// What part a window shows of the screen, for windows of every kind of size.
TEST(Viewport, ShowsAsMuchAsTheWindowHolds) {
  const struct {
    const char* what;
    Extent window;
    Viewport previous;
    int row;
    int column;
    Viewport shown;
  } cases[] = {
      {"a larger window shows the whole screen",
       {60, 100},
       {9, 9, 9, 9, 50},
       50,
       80,
       {1, 1, 50, 80, 50}},
      {"an unknown size is the screen's", {0, 0}, {}, 40, 70, {1, 1, 50, 80, 40}},
      {"an unknown height alone", {0, 40}, {}, 40, 70, {1, 31, 50, 40, 40}},
      {"the smallest window that works", {5, 20}, {}, 3, 39, {1, 20, 5, 20, 3}},
      {"a single cell shows the cursor's cell", {1, 1}, {}, 17, 33, {17, 33, 1, 1, 17}},
      // A previous part that no longer fits (the screen changed size) is pulled back in.
      {"a previous part beyond the screen",
       {20, 60},
       {45, 70, 20, 60, 10},
       10,
       10,
       {10, 10, 20, 60, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Viewport::follow(c.previous, kScreen, c.window, c.row, c.column), c.shown);
  }
}

}  // namespace
