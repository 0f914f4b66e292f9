#include "generator/sentence_output.h"

#include <array>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace generator {

SentenceOutput::SentenceOutput(runtime::TextFile& files, console::TextScreen& screen,
                               runtime::RandomSource& random, platform::Clock& clock,
                               runtime::ErrorTrap& trap)
    : files_(files), screen_(screen), random_(random), clock_(clock), trap_(trap) {}

void SentenceOutput::createFile(std::string_view outputName) {
  files_.open(outputName, kChannel, runtime::TextFile::Mode::output);
}

namespace {

// What the quick way needs of one list: where its entries stand in one shared run of bytes
// (kept together so that the draws touch little memory), and its count as a whole number.
struct PreparedList {
  struct Span {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
  };
  std::array<Span, WordList::kEntries> entries{};
  // The count is a whole number from 0 to 32768 (a list's count always is): then the floor of
  // draw x count is (state x count) / 2^24 in whole numbers, exactly, and always a valid
  // subscript.
  bool whole = false;
  std::uint64_t wholeCount = 0;
};

// Each entry goes into the arena followed by what follows it in a sentence, `after`.
void prepare(PreparedList& prepared, const WordList& list, std::string_view after,
             std::string& arena) {
  for (int i = 0; i < WordList::kEntries; ++i) {
    const std::string& entry = list.entry(i);
    prepared.entries[static_cast<std::size_t>(i)] = {static_cast<std::uint32_t>(arena.size()),
                                                     static_cast<std::uint32_t>(entry.size())};
    arena += entry;
    arena += after;
  }
  const float count = list.count();
  prepared.whole =
      count >= 0.0f && count <= 32768.0f && count == static_cast<float>(static_cast<int>(count));
  prepared.wholeCount = prepared.whole ? static_cast<std::uint64_t>(count) : 0;
}

bool holdsControlBytes(const WordList& list) {
  for (int i = 0; i < WordList::kEntries; ++i) {
    for (char c : list.entry(i)) {
      if (static_cast<unsigned char>(c) < 32) return true;
    }
  }
  return false;
}

// The run of entry bytes ends in this many spare bytes, so that a piece taken from it can be
// copied in one fixed block.
constexpr std::size_t kSpare = 32;

// Appends a piece; short pieces without a library call.
inline char* put(char* out, std::string_view piece) {
  const std::size_t n = piece.size();
  const char* in = piece.data();
  if (n > 16 && n <= 32) {
    std::memcpy(out, in, 16);
    std::memcpy(out + n - 16, in + n - 16, 16);
  } else if (n >= 8 && n <= 16) {
    std::memcpy(out, in, 8);
    std::memcpy(out + n - 8, in + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(out, in, 4);
    std::memcpy(out + n - 4, in + n - 4, 4);
  } else if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
  } else {
    std::memcpy(out, in, n);
  }
  return out + n;
}

// The sentence and its line end, built at `line` from pieces that stand in the arena each
// followed by what follows it in the sentence (a blank, CR LF after the last) and by kSpare
// readable bytes: one fixed block a piece for all but the longest, blanks and line end included.
template <std::size_t kPieces>
std::size_t buildLineFromArena(char* line, const std::array<std::string_view, kPieces>& pieces) {
  char* out = line;
#pragma GCC unroll 8
  for (std::size_t i = 0; i < kPieces; ++i) {
    const std::size_t n = pieces[i].size() + (i + 1 < kPieces ? 1 : 2);
    std::memcpy(out, pieces[i].data(), kSpare);
    if (n > kSpare) [[unlikely]] {
      std::memcpy(out + kSpare, pieces[i].data() + kSpare, n - kSpare);
    }
    out += n;
  }
  return static_cast<std::size_t>(out - line);
}

// The sentence and its line end, built at `out`.
template <char* (*kPut)(char*, std::string_view)>
std::size_t buildLine(char* line, std::span<const std::string_view> pieces) {
  char* out = kPut(line, pieces[0]);
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    *out++ = ' ';
    out = kPut(out, pieces[i]);
  }
  *out++ = '\r';
  *out++ = '\n';
  return static_cast<std::size_t>(out - line);
}

}  // namespace

void SentenceOutput::generate(const WordListSet& lists, float sentenceCount) {
  random_.randomize(static_cast<double>(runtime::secondsSinceMidnight(clock_)));

  std::vector<PreparedList> prepared(WordListSet::kLists);
  std::string arena;
  bool plain = true;
  for (int number = 1; number <= WordListSet::kLists; ++number) {
    prepare(prepared[static_cast<std::size_t>(number - 1)], lists.list(number),
            number < WordListSet::kLists ? " " : "\r\n", arena);
    plain = plain && !holdsControlBytes(lists.list(number));
  }
  // The quick way needs every count whole and every entry where the arena can index it (the
  // string store's budget allows longer ones); otherwise each draw takes the general rule.
  bool allWhole = arena.size() <= 0xFFFFFFFFu;
  for (const PreparedList& list : prepared) allWhole = allWhole && list.whole;
  arena.append(kSpare, '\0');

  const float limit = sentenceCount;
  float counter = 1.0f;
  std::array<std::string_view, WordListSet::kLists> pieces{};
  std::string line;  // grows to the longest sentence and stays
  unsigned sinceStopCheck = 0;
  while (!(counter > limit)) {
    // All five draws come before anything of the sentence is written.
    if (allWhole) {
      const auto states = random_.advanceStates<WordListSet::kLists>();
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        const PreparedList& list = prepared[i];
        const PreparedList::Span entry = list.entries[(states[i] * list.wholeCount) >> 24];
        pieces[i] = std::string_view(arena.data() + entry.offset, entry.size);
      }
    } else {
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        const WordList& list = lists.list(static_cast<int>(i) + 1);
        const float r = random_.draw(1.0f);
        // The product of two singles has at most 48 significant bits: it is exact in double as
        // in extended precision, so its floor is the same in either.
        const auto index = static_cast<float>(
            runtime::floorOf(static_cast<double>(r) * static_cast<double>(list.count())));
        pieces[i] = list.entry(runtime::toSubscript(index, trap_));
      }
    }

    // The file gets the nine pieces and the line end as one run of bytes: the same bytes, and
    // the buffer is written at the same points, as piece by piece.
    std::size_t length = 4 + 2;
    for (std::string_view piece : pieces) length += piece.size();
    std::string_view bytes;
    if (char* room = allWhole ? files_.outputRoom(kChannel, length + kSpare) : nullptr) {
      // Made where the file takes it, when the buffer has the room.
      bytes = std::string_view(room, buildLineFromArena(room, pieces));
      files_.commitText(kChannel, bytes.size());
    } else {
      if (line.size() < length + kSpare) line.resize(length + kSpare);
      const std::size_t built =
          allWhole ? buildLineFromArena(line.data(), pieces) : buildLine<put>(line.data(), pieces);
      bytes = std::string_view(line.data(), built);
      files_.writeText(kChannel, bytes);
    }
    files_.endStatement(kChannel);

    // The screen gets them as nine items, so that an entry that does not fit on the row moves
    // to the next one whole.
    const std::string_view items[] = {pieces[0], " ",       pieces[1], " ",      pieces[2],
                                      " ",       pieces[3], " ",       pieces[4]};
    screen_.printItemsLine(items, bytes, plain);

    const float next = counter + 1.0f;
    if (next == counter) break;  // 16,777,216: the counter can no longer pass the limit
    counter = next;
    // A stop request is looked for every so many sentences: soon enough, and cheaper.
    if ((++sinceStopCheck & 255) == 0) trap_.checkStop();
  }

  files_.endLine(kChannel);
  files_.writeText(kChannel, kNotice);
  files_.endLine(kChannel);
  files_.close(kChannel);
}

}  // namespace generator
