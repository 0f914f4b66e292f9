#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_buffer.h"

namespace console {

// Lines that stream through the bottom row of the text area, kept as bytes while no frame
// would show them: each would have gone onto the bottom row, which then scrolls. Only the last
// `bottom - 1` of them can still be on the screen when they are put into the cells, so that
// many are kept (one slot of `columns` bytes each), and how many came in all.
class DeferredLines {
 public:
  bool empty() const { return count_ == 0; }

  // Keeps one row of text (at most `columns` bytes) for a text area whose bottom row is
  // `bottom`. True when so many have come that they should be put into the cells now.
  bool keep(std::string_view text, int columns, int bottom) {
    const int slots = bottom - 1;
    const auto slotSize = static_cast<std::size_t>(columns);
    if (count_ == 0 && text_.size() != static_cast<std::size_t>(slots) * slotSize) {
      text_.assign(static_cast<std::size_t>(slots) * slotSize, ' ');
      lengths_.assign(static_cast<std::size_t>(slots), 0);
    }
    const auto slot = static_cast<std::size_t>(next_);
    std::memcpy(text_.data() + slot * slotSize, text.data(), text.size());
    lengths_[slot] = static_cast<std::uint8_t>(text.size());
    if (++next_ == slots) next_ = 0;
    return ++count_ == kMost;
  }

  // Puts the lines into `cells`, exactly as if each had gone onto the bottom row in
  // `attribute` and the text area had then scrolled up with `blank` rows; none is kept after.
  void settle(platform::ScreenBuffer& cells, int columns, int bottom, std::uint8_t attribute,
              platform::Cell blank);

 private:
  // A bound on the count, far beyond any frame's worth.
  static constexpr int kMost = 1 << 24;

  std::string text_;
  std::vector<std::uint8_t> lengths_;
  int count_ = 0;
  int next_ = 0;  // the slot of the next line
};

}  // namespace console
