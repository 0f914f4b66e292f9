#include "platform/output_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::OutputBlock;

// A day of a block of 8 bytes: what reaches the host's write, and when. In `steps`, "+text"
// writes the text, "=text" makes it in room asked for with two spare bytes (and writes "?"
// where none is given), "!" flushes; `refuseAt` is the host write (counted from 1) that
// refuses.
TEST(OutputBlock, GathersFlushesWhenFullPassesLargeWritesThroughAndEndsAtARefusal) {
  const struct Case {
    const char* name;
    std::vector<std::string> steps;
    std::vector<std::string> writes;  // what the host is handed, one string a write
    int refuseAt = 0;                 // none
  } cases[] = {
      {"small writes are gathered until flushed", {"+ab", "+cd", "!"}, {"abcd"}},
      {"a flush with nothing gathered writes nothing", {"!", "+a", "!", "!"}, {"a"}},
      {"a block filled exactly waits for the flush", {"+abcd", "+efgh", "!"}, {"abcdefgh"}},
      {"what does not fit sends the block out first", {"+abcde", "+fghi", "!"}, {"abcde", "fghi"}},
      {"a write of a block's size goes straight through after what is gathered",
       {"+ab", "+12345678", "+c", "!"},
       {"ab", "12345678", "c"}},
      {"a larger write straight through into an empty block", {"+1234567890"}, {"1234567890"}},
      {"an empty write is nothing", {"+", "!"}, {}},
      {"after a refused block nothing more reaches the host",
       {"+abcde", "+fghi", "+jk", "!", "+123456789", "!"},
       {"abcde"},
       1},
      {"text made in room joins what is gathered", {"+ab", "=cd", "+e", "!"}, {"abcde"}},
      {"room that does not fit sends the block out first",
       {"+abcde", "=fg", "+h", "!"},
       {"abcde", "fgh"}},
      {"room for more than a block is none", {"+ab", "=12345678", "!"}, {"ab", "?"}},
      {"no room once the output has ended", {"+abcdefgh", "+i", "=j", "!"}, {"abcdefgh"}, 1},
      {"a refused large write ends the output as well",
       {"+ab", "+123456789", "+c", "!"},
       {"ab", "123456789"},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> writes;
    OutputBlock block(8, [&](std::string_view bytes) {
      writes.emplace_back(bytes);
      return static_cast<int>(writes.size()) != c.refuseAt;
    });
    for (const std::string& step : c.steps) {
      if (step == "!") {
        block.flush();
      } else if (step[0] == '=') {
        const std::string_view text = std::string_view(step).substr(1);
        if (char* room = block.room(text.size() + 2)) {
          std::memcpy(room, text.data(), text.size());
          block.commit(text.size());
        } else if (!block.ended()) {
          block.write("?");
        }
      } else {
        block.write(std::string_view(step).substr(1));
      }
    }
    EXPECT_EQ(writes, c.writes);
    EXPECT_EQ(block.ended(), c.refuseAt != 0);
    EXPECT_TRUE(block.empty());
  }
}

// A block of the hosts' size, filled by many short writes: every byte arrives once, in order,
// in writes of at most the block's size.
TEST(OutputBlock, ManyShortWritesArriveWholeAndInOrder) {
  constexpr std::size_t kCapacity = 512 * 1024;
  std::string sent;
  std::string received;
  std::size_t largest = 0;
  OutputBlock block(kCapacity, [&](std::string_view bytes) {
    received += bytes;
    largest = std::max(largest, bytes.size());
    return true;
  });
  for (int i = 0; i < 200000; ++i) {
    const std::string line = std::to_string(i * 7919) + (i % 3 == 0 ? " x\r\n" : " yy\r\n");
    sent += line;
    block.write(line);
  }
  EXPECT_LT(received.size(), sent.size());  // the rest is still gathered
  block.flush();
  EXPECT_TRUE(received == sent);
  EXPECT_LE(largest, kCapacity);
  EXPECT_GT(largest, kCapacity - 16);  // a block goes out nearly full
}

}  // namespace
