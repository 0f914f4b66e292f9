#include "generator/sentence_output.h"

#include <array>
#include <cassert>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/string_store.h"

namespace generator {

SentenceOutput::SentenceOutput(runtime::TextFile& files, console::TextScreen& screen,
                               runtime::RandomSource& random, platform::Clock& clock,
                               runtime::ErrorTrap& trap)
    : files_(files), screen_(screen), random_(random), clock_(clock), trap_(trap) {}

void SentenceOutput::createFile(std::string_view outputName) {
  files_.open(outputName, kChannel, runtime::TextFile::Mode::output);
}

namespace {

// Sentences are the program's hot path (a run may write millions), so each one is drawn and
// built from a form of the lists made once: the entries stand in one shared run of bytes, the
// arena, each followed by what follows it in a sentence and all kept close together, so that
// a line is a few fixed-size copies and the draws touch little memory.
//
// A list's count is the number of items it was filled with, a whole number from 0 to 601. For
// such a count the run-time's rule, the entry at floor(draw x count) with draw = state / 2^24,
// is exactly (state x count) / 2^24 in whole numbers, and always a valid subscript.
struct PreparedList {
  struct Span {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
  };
  std::array<Span, WordList::kEntries> entries{};
  std::uint64_t count = 0;
};

// The arena ends in this many spare bytes, so that a piece taken from it can be copied in one
// fixed block.
constexpr std::size_t kSpare = 32;

// The entries' bytes are claimed from the string store, so the arena (those bytes, the blank
// or line end after each entry and the spare bytes) can be indexed with 32 bits.
static_assert(runtime::StringStore::kCapacity +
                  std::size_t{WordListSet::kLists} * WordList::kEntries * 2 + kSpare <=
              0xFFFFFFFFu);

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
  assert(count >= 0.0f && count <= static_cast<float>(WordList::kEntries) &&
         count == static_cast<float>(static_cast<int>(count)));
  prepared.count = static_cast<std::uint64_t>(count);
}

bool holdsControlBytes(const WordList& list) {
  for (int i = 0; i < WordList::kEntries; ++i) {
    for (char c : list.entry(i)) {
      if (static_cast<unsigned char>(c) < 32) return true;
    }
  }
  return false;
}

// The sentence and its line end, built at `line` from pieces that stand in the arena each
// followed by what follows it in the sentence (a blank, CR LF after the last) and by kSpare
// readable bytes: one fixed block a piece for all but the longest, blanks and line end included.
template <std::size_t kPieces>
std::size_t buildLine(char* line, const std::array<std::string_view, kPieces>& pieces) {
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
  arena.append(kSpare, '\0');
  assert(arena.size() <= 0xFFFFFFFFu);

  const float limit = sentenceCount;
  float counter = 1.0f;
  std::array<std::string_view, WordListSet::kLists> pieces{};
  std::string line;  // grows to the longest sentence and stays
  unsigned sinceStopCheck = 0;
  while (!(counter > limit)) {
    // All five draws come before anything of the sentence is written.
    const auto states = random_.advanceStates<WordListSet::kLists>();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const PreparedList& list = prepared[i];
      const PreparedList::Span entry = list.entries[(states[i] * list.count) >> 24];
      pieces[i] = std::string_view(arena.data() + entry.offset, entry.size);
    }

    // The file gets the nine pieces and the line end as one run of bytes: the same bytes, and
    // the buffer is written at the same points, as piece by piece.
    std::size_t length = 4 + 2;
    for (std::string_view piece : pieces) length += piece.size();
    std::string_view bytes;
    if (char* room = files_.outputRoom(kChannel, length + kSpare)) {
      // Made where the file takes it, when the buffer has the room.
      bytes = std::string_view(room, buildLine(room, pieces));
      files_.commitText(kChannel, bytes.size());
    } else {
      if (line.size() < length + kSpare) line.resize(length + kSpare);
      bytes = std::string_view(line.data(), buildLine(line.data(), pieces));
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
