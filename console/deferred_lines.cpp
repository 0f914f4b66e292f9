#include "console/deferred_lines.h"

#include <algorithm>

namespace console {

void DeferredLines::settle(platform::ScreenBuffer& cells, int columns, int bottom,
                           std::uint8_t attribute, platform::Cell blank) {
  const int slots = bottom - 1;
  const int kept = std::min(count_, slots);
  int slot = next_ - kept;
  if (slot < 0) slot += slots;
  const auto text = [&](int s) {
    return text_.data() + static_cast<std::size_t>(s) * static_cast<std::size_t>(columns);
  };
  const auto length = [&](int s) { return lengths_[static_cast<std::size_t>(s)]; };
  if (count_ > slots) {
    // Every row of the text area has scrolled away: the rows are the last lines, each on a
    // blank row, and the bottom row is blank.
    cells.scrollRingAway(count_, blank);
    for (int r = 1; r <= kept; ++r) {
      platform::textCells(cells.change(r), text(slot), length(slot), attribute);
      if (++slot == slots) slot = 0;
    }
  } else {
    // Each line as it would have gone: onto the bottom row, which then scrolls.
    for (int i = 0; i < kept; ++i) {
      platform::textCells(cells.change(bottom), text(slot), length(slot), attribute);
      cells.scrollUp(1, bottom, blank);
      if (++slot == slots) slot = 0;
    }
  }
  count_ = 0;
  next_ = 0;
}

}  // namespace console
