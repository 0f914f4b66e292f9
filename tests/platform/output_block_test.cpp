#include "platform/output_block.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    OutputBlock block(8, [&](std::string_view bytes, bool) {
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
  OutputBlock block(kCapacity, [&](std::string_view bytes, bool) {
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

// With two blocks the sink may hold on to a block until its next call: the gathering goes on in
// the other, so a block handed over is not touched until the sink has been called again.
TEST(OutputBlock, WithTwoBlocksAHandedBlockStaysAsItIsUntilTheNextHandOver) {
  struct Handed {
    std::string_view bytes;  // the block itself, as handed over
    std::string copy;        // what it held then
    bool kept;
  };
  std::vector<Handed> handed;
  std::vector<bool> intact;  // at each call, whether the block handed before still holds its bytes
  OutputBlock block(
      16,
      [&](std::string_view bytes, bool kept) {
        // The last block the sink was handed of the block's own.
        for (auto h = handed.rbegin(); h != handed.rend(); ++h) {
          if (!h->kept) continue;
          intact.push_back(h->bytes == h->copy);
          break;
        }
        handed.push_back({bytes, std::string(bytes), kept});
        return true;
      },
      2);
  std::string sent;
  for (int i = 0; i < 40; ++i) {
    if (i % 7 == 6) {
      const std::string large(20, static_cast<char>('a' + i % 26));  // past a block: through
      sent += large;
      block.write(large);
    }
    const std::string piece = std::to_string(i * 37) + ";";
    sent += piece;
    block.write(piece);
  }
  block.flush();
  std::string received;
  for (const Handed& h : handed) received += h.copy;
  EXPECT_EQ(received, sent);
  ASSERT_GT(handed.size(), 4u);
  EXPECT_EQ(std::count(intact.begin(), intact.end(), false), 0);
  for (const Handed& h : handed) EXPECT_EQ(h.kept, h.bytes.size() != 20) << h.copy;
  // The blocks take turns.
  const char* first = nullptr;
  const char* second = nullptr;
  for (const Handed& h : handed) {
    if (!h.kept) continue;
    if (first == nullptr) {
      first = h.bytes.data();
    } else if (second == nullptr && h.bytes.data() != first) {
      second = h.bytes.data();
    }
  }
  EXPECT_NE(second, nullptr);
}

}  // namespace
