#include "console/redirected_output.h"

#include <array>
#include <cstring>

#include "console/control_characters.h"
#include "console/fit_rule.h"

namespace console {

namespace {

// Bytes that change the column in other ways than adding one.
constexpr std::array<bool, 256> kColumnSpecial = [] {
  std::array<bool, 256> table{};
  for (std::uint8_t c : {control::kTab, control::kLineFeed, control::kCursorHome,
                         control::kClearScreen, control::kCarriageReturn}) {
    table[c] = true;
  }
  return table;
}();

}  // namespace

void RedirectedOutput::write(std::string_view text) {
  // Below 14: every byte that changes the column otherwise.
  if (!control::anyByteBelow(text, control::kCarriageReturn + 1)) {
    streams_.write(text);
    column_ += static_cast<int>(text.size());
    return;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (!kColumnSpecial[byte]) continue;
    streams_.write(text.substr(start, i - start));
    column_ += static_cast<int>(i - start);
    start = i + 1;
    if (byte == control::kLineFeed || byte == control::kCarriageReturn) {
      streams_.write("\r\n");
      column_ = 1;
    } else if (byte == control::kTab) {
      streams_.write(text.substr(i, 1));
      column_ = control::nextTabStop(column_);
    } else {
      streams_.write(text.substr(i, 1));
      column_ = 1;
    }
  }
  streams_.write(text.substr(start));
  column_ += static_cast<int>(text.size() - start);
}

void RedirectedOutput::writeStatement(std::span<const std::string_view> items,
                                      std::string_view joined, int columns, bool lineEnd) {
  // Most statements need no extra line end and go out as they are: the fit rule needs only the
  // items' lengths.
  int column = column_;
  bool breaks = false;
  if (column == 1 && joined.size() <= static_cast<std::size_t>(columns)) {
    // The whole statement fits on the row: no item can be moved.
    column += static_cast<int>(joined.size());
    items = {};
  }
  for (std::string_view item : items) {
    const auto length = static_cast<int>(item.size());
    if (movesToNextRow(length, column, columns)) {
      breaks = true;
      break;
    }
    column += length;
  }
  if (!breaks) {
    streams_.write(joined);
    column_ = column;
  } else {
    // The statement goes out at once: the items, which are end to end in `joined`, with a line
    // end before each that moves to the next row.
    const std::size_t most = joined.size() + 2 * items.size();
    if (statement_.size() < most) statement_.resize(most);
    char* const start = statement_.data();
    char* out = start;
    std::size_t from = 0;
    std::size_t at = 0;
    for (std::string_view item : items) {
      const auto length = static_cast<int>(item.size());
      if (movesToNextRow(length, column_, columns)) {
        std::memcpy(out, joined.data() + from, at - from);
        out += at - from;
        *out++ = '\r';
        *out++ = '\n';
        from = at;
        column_ = 1;
      }
      at += item.size();
      column_ += length;
    }
    std::memcpy(out, joined.data() + from, joined.size() - from);
    out += joined.size() - from;
    streams_.write(std::string_view(start, static_cast<std::size_t>(out - start)));
  }
  if (lineEnd) this->lineEnd();
}

}  // namespace console
