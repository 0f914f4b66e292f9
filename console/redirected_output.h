#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/streams.h"

namespace console {

// The screen's text when standard output was redirected at start: written to standard output
// byte for byte with line ends as CR LF, and the column it has reached counted for the fit
// rule (a tab moves it to the next tab stop; CR, LF, VT and FF back to the first column).
class RedirectedOutput {
 public:
  explicit RedirectedOutput(platform::Streams& streams) : streams_(streams) {}

  int column() const { return column_; }

  // Bytes as the screen's characters.
  void write(std::string_view text);
  // A print statement whose items (end to end in `joined`) change the column by their lengths
  // alone: with a line end before each item that the fit rule moves on a row of `columns`,
  // and one after the statement when `lineEnd` is set.
  void writeStatement(std::span<const std::string_view> items, std::string_view joined, int columns,
                      bool lineEnd);
  // A line that ends with CR LF, written at the first column.
  void writeLine(std::string_view line) { streams_.write(line); }
  // The same made in place: room for `size` bytes in standard output (nullptr: writeLine() is
  // the way), then the line's length handed over.
  char* lineRoom(std::size_t size) { return streams_.outputRoom(size); }
  void commitLine(std::size_t length) { streams_.commitOutput(length); }
  void lineEnd() {
    streams_.write("\r\n");
    column_ = 1;
  }

 private:
  platform::Streams& streams_;
  int column_ = 1;
  std::string statement_;  // one print statement, written at once
};

}  // namespace console
