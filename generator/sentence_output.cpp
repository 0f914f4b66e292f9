#include "generator/sentence_output.h"

#include <algorithm>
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
    : files_(files), screen_(&screen), random_(random), clock_(clock), trap_(trap) {}

SentenceOutput::SentenceOutput(runtime::TextFile& files, runtime::RandomSource& random,
                               platform::Clock& clock, runtime::ErrorTrap& trap)
    : files_(files), screen_(nullptr), random_(random), clock_(clock), trap_(trap) {}

void SentenceOutput::createFile(std::string_view outputName) {
  files_.open(outputName, kChannel, runtime::TextFile::Mode::output);
}

void SentenceOutput::seed() {
  const float seconds =
      seedTime_ ? runtime::secondsSinceMidnight(*seedTime_) : runtime::secondsSinceMidnight(clock_);
  random_.randomize(static_cast<double>(seconds));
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
    std::uint32_t size = 0;  // the entry and what follows it
  };
  std::array<Span, WordList::kEntries> entries{};
  std::uint64_t count = 0;
  std::uint32_t after = 0;  // the size of what follows each entry
};

// The arena ends in this many spare bytes, so that a piece taken from it can be copied in one
// fixed block.
constexpr std::size_t kSpare = 32;

// The entries' bytes are claimed from the string store, so the arena (those bytes, the blank
// or line end after each entry and the spare bytes) can be indexed with 32 bits; the text form
// of a byte is at most a few bytes.
static_assert((runtime::StringStore::kCapacity +
               std::size_t{WordListSet::kLists} * WordList::kEntries * 2) *
                      8 +
                  kSpare <=
              0xFFFFFFFFu);

// The five lists made ready: each entry followed by a blank, the last list's by the line end;
// with `text`, every entry in the host's text form instead (the blank and the line end stay
// as they are: an entry's own bytes never make a line end of the text).
struct PreparedLists {
  PreparedLists(const WordListSet& set, std::string_view lineEnd,
                const platform::Streams* text = nullptr);

  // The five pieces of the sentence that the five states draw, each with what follows it.
  std::array<std::string_view, WordListSet::kLists> pieces(
      const std::array<std::uint32_t, WordListSet::kLists>& states) const {
    std::array<std::string_view, WordListSet::kLists> result;
    for (std::size_t i = 0; i < result.size(); ++i) {
      const PreparedList& list = lists[i];
      const PreparedList::Span entry =
          list.entries[static_cast<std::size_t>((states[i] * list.count) >> 24)];
      result[i] = std::string_view(arena.data() + entry.offset, entry.size);
    }
    return result;
  }

  std::array<PreparedList, WordListSet::kLists> lists{};
  std::string arena;
  bool plain = true;  // no entry holds a control byte
};

bool holdsControlBytes(const WordList& list) {
  for (int i = 0; i < WordList::kEntries; ++i) {
    for (char c : list.entry(i)) {
      if (static_cast<unsigned char>(c) < 32) return true;
    }
  }
  return false;
}

PreparedLists::PreparedLists(const WordListSet& set, std::string_view lineEnd,
                             const platform::Streams* text) {
  // With `text`, each byte's text form once: an entry's is its bytes' one after the other.
  std::array<std::string, 256> byteText;
  std::array<bool, 256> itself{};  // the byte is its own text
  if (text != nullptr) {
    for (std::size_t byte = 0; byte < byteText.size(); ++byte) {
      const char c = static_cast<char>(byte);
      byteText[byte] = text->outputText(std::string_view(&c, 1));
      itself[byte] = byteText[byte] == std::string_view(&c, 1);
    }
  }
  for (int number = 1; number <= WordListSet::kLists; ++number) {
    const WordList& list = set.list(number);
    PreparedList& prepared = lists[static_cast<std::size_t>(number - 1)];
    const std::string_view after = number < WordListSet::kLists ? " " : lineEnd;
    prepared.after = static_cast<std::uint32_t>(after.size());
    for (int i = 0; i < WordList::kEntries; ++i) {
      const std::size_t start = arena.size();
      const std::string_view entry = list.entry(i);
      if (text == nullptr) {
        arena += entry;
      } else {
        // Runs of bytes that are their own text go in whole.
        std::size_t from = 0;
        for (std::size_t at = 0; at < entry.size(); ++at) {
          const auto byte = static_cast<std::uint8_t>(entry[at]);
          if (itself[byte]) continue;
          arena.append(entry, from, at - from);
          arena += byteText[byte];
          from = at + 1;
        }
        arena.append(entry, from);
      }
      arena += after;
      prepared.entries[static_cast<std::size_t>(i)] = {
          static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(arena.size() - start)};
    }
    const float count = list.count();
    assert(count >= 0.0f && count <= static_cast<float>(WordList::kEntries) &&
           count == static_cast<float>(static_cast<int>(count)));
    prepared.count = static_cast<std::uint64_t>(count);
    plain = plain && !holdsControlBytes(list);
  }
  arena.append(kSpare, '\0');
  assert(arena.size() <= 0xFFFFFFFFu);
}

// The sentence and its line end, built at `line` from pieces that stand in the arena each
// with what follows it in the sentence (a blank, the line end after the last) and followed by
// kSpare readable bytes: one fixed block a piece for all but the longest.
template <std::size_t kPieces>
std::size_t buildLine(char* line, const std::array<std::string_view, kPieces>& pieces) {
  char* out = line;
#pragma GCC unroll 8
  for (std::size_t i = 0; i < kPieces; ++i) {
    const std::size_t n = pieces[i].size();
    std::memcpy(out, pieces[i].data(), kSpare);
    if (n > kSpare) [[unlikely]] {
      std::memcpy(out + kSpare, pieces[i].data() + kSpare, n - kSpare);
    }
    out += n;
  }
  return static_cast<std::size_t>(out - line);
}

// The same line built at `line` and at `copy` in one pass, both with kSpare bytes of room after
// it.
template <std::size_t kPieces>
std::size_t buildLines(char* line, char* copy,
                       const std::array<std::string_view, kPieces>& pieces) {
  std::size_t at = 0;
#pragma GCC unroll 8
  for (std::size_t i = 0; i < kPieces; ++i) {
    const std::size_t n = pieces[i].size();
    char chunk[kSpare];
    std::memcpy(chunk, pieces[i].data(), kSpare);
    std::memcpy(line + at, chunk, kSpare);
    std::memcpy(copy + at, chunk, kSpare);
    if (n > kSpare) [[unlikely]] {
      std::memcpy(line + at + kSpare, pieces[i].data() + kSpare, n - kSpare);
      std::memcpy(copy + at + kSpare, pieces[i].data() + kSpare, n - kSpare);
    }
    at += n;
  }
  return at;
}

template <std::size_t kPieces>
std::size_t lineLength(const std::array<std::string_view, kPieces>& pieces) {
  std::size_t length = 0;
  for (std::string_view piece : pieces) length += piece.size();
  return length;
}

// Runs `sentence` once for each whole number from 1 to `sentenceCount` (the single-precision
// counter stops at 16,777,216, where adding 1 no longer changes it) while it returns true, and
// looks for a stop request every so many sentences: soon enough, and cheaper. The counter's
// values are whole numbers that a single holds exactly, and it is kept as a whole number: a
// single added to in a wider register (the x87's) passes 16,777,216 and, stored back, falls to
// it again, without end.
template <typename Sentence>
void forEachSentence(float sentenceCount, runtime::ErrorTrap& trap, Sentence sentence) {
  constexpr std::uint32_t kLastCounter = 16777216;  // 2^24
  const float limit = sentenceCount;
  for (std::uint32_t counter = 1; !(static_cast<float>(counter) > limit); ++counter) {
    if (!sentence()) return;
    if (counter == kLastCounter) break;
    if ((counter & 255) == 0) trap.checkStop();
  }
}

}  // namespace

template <bool kEcho>
void SentenceOutput::writeSentences(const WordListSet& lists, float sentenceCount) {
  const PreparedLists prepared(lists, "\r\n");
  std::string line;  // grows to the longest sentence and stays
  std::uint32_t state = random_.state();
  forEachSentence(sentenceCount, trap_, [&] {
    // All five draws come before anything of the sentence is written.
    const auto states = runtime::RandomSource::statesAfter<WordListSet::kLists>(state);
    state = states.back();
    random_.continueFrom(state);
    const auto pieces = prepared.pieces(states);

    // The file gets the five pieces (each entry with the blank or the line end after it) as one
    // run of bytes: the same bytes, and the buffer is written at the same points, as item by
    // item.
    const std::size_t length = lineLength(pieces);
    char* const room = files_.outputRoom(kChannel, length + kSpare);
    if constexpr (kEcho) {
      // Where the screen hands the line to redirected output as it is, the line is made there
      // and in the file's buffer in the same pass.
      if (room != nullptr) {
        if (char* shown = screen_->lineRoom(length, kSpare, prepared.plain)) {
          buildLines(room, shown, pieces);
          files_.commitText(kChannel, length);
          files_.endStatement(kChannel);
          screen_->commitLine(length);
          return true;
        }
      }
    }
    std::string_view bytes;
    if (room != nullptr) {
      // Made where the file takes it, when the buffer has the room.
      bytes = std::string_view(room, buildLine(room, pieces));
      files_.commitText(kChannel, bytes.size());
    } else {
      if (line.size() < length + kSpare) line.resize(length + kSpare);
      bytes = std::string_view(line.data(), buildLine(line.data(), pieces));
      files_.writeText(kChannel, bytes);
    }
    files_.endStatement(kChannel);

    if constexpr (kEcho) {
      // The screen gets them as nine items, the five entries and the four blanks between them,
      // so that an entry that does not fit on the row moves to the next one whole.
      std::array<std::string_view, WordListSet::kLists> entries;
      for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i] = pieces[i].substr(0, pieces[i].size() - prepared.lists[i].after);
      }
      const std::string_view items[] = {entries[0], " ",        entries[1], " ",       entries[2],
                                        " ",        entries[3], " ",        entries[4]};
      screen_->printItemsLine(items, bytes, prepared.plain);
    }
    return true;
  });
}

void SentenceOutput::generate(const WordListSet& lists, float sentenceCount) {
  seed();
  // The echo is left out where nobody could read it (standard output is the null device).
  if (screen_ != nullptr && !screen_->printsUnread()) {
    writeSentences<true>(lists, sentenceCount);
  } else {
    writeSentences<false>(lists, sentenceCount);
  }
  files_.endLine(kChannel);
  files_.writeText(kChannel, kNotice);
  files_.endLine(kChannel);
  files_.close(kChannel);
}

void SentenceOutput::print(const WordListSet& lists, float sentenceCount,
                           platform::Streams& streams, Form form) {
  seed();
  const bool text = form == Form::text;
  const PreparedLists prepared(lists, text ? "\n" : "\r\n", text ? &streams : nullptr);
  // Each line is made where standard output gathers its text, when it gives room for it;
  // otherwise in a block of its own, handed over a block at a time.
  constexpr std::size_t kBlock = 256 * 1024;
  std::string block;
  std::size_t used = 0;
  std::size_t madeThere = 0;  // made in standard output's room since its failure was looked at
  bool refused = false;
  std::uint32_t state = random_.state();
  auto handOver = [&] {
    if (used == 0) return;
    streams.write(std::string_view(block.data(), used));
    used = 0;
    refused = !streams.outputFailure().empty();
  };
  forEachSentence(sentenceCount, trap_, [&] {
    const auto states = runtime::RandomSource::statesAfter<WordListSet::kLists>(state);
    state = states.back();
    random_.continueFrom(state);
    const auto pieces = prepared.pieces(states);
    const std::size_t room = lineLength(pieces) + kSpare;
    if (used == 0) {
      // Whether standard output has refused is looked at a block's worth at a time, and where
      // it gives no room.
      if (madeThere + room > kBlock) {
        madeThere = 0;
        if (!streams.outputFailure().empty()) return false;
      }
      if (char* there = streams.outputRoom(room)) {
        const std::size_t made = buildLine(there, pieces);
        streams.commitOutput(made);
        madeThere += made;
        return true;
      }
      if (!streams.outputFailure().empty()) {
        refused = true;
        return false;
      }
    }
    if (used + room > block.size()) {
      handOver();
      if (refused) return false;
      if (block.size() < std::max(room, kBlock)) block.resize(std::max(room, kBlock));
    }
    used += buildLine(block.data() + used, pieces);
    return true;
  });
  if (!refused) handOver();
  if (!refused && !text) {
    streams.write("\r\n");
    streams.write(kNotice);
    streams.write("\r\n");
  }
  streams.flush();
}

}  // namespace generator
