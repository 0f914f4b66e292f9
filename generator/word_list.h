#pragma once

#include <array>
#include <string>
#include <string_view>

#include "runtime/error_trap.h"
#include "runtime/item_scanner.h"
#include "runtime/string_store.h"
#include "runtime/text_file.h"

namespace generator {

// One word list: 601 entries and the count of items read (a single-precision number, as every
// number the program keeps). The entries' bytes are claimed from the string store.
class WordList {
 public:
  static constexpr int kEntries = 601;

  float count() const { return count_; }
  // The entry at `index` (0 to 600); the empty string for an empty item, for an index at or
  // above the count, and for an index outside the list.
  const std::string& entry(int index) const {
    return index >= 0 && index < kEntries ? entries_[static_cast<std::size_t>(index)] : empty();
  }

 private:
  friend class WordListSet;
  static const std::string& empty();

  std::array<std::string, kEntries> entries_;
  float count_ = 0.0f;
  std::size_t claimed_ = 0;
};

// The five word lists in their fixed order (1 kuka, 2 tekee, 3 kohde, 4 milloin, 5 missa), each
// with its progress label and its file. load() reads a list's file on channel 1; every
// failure is a run-time error raised through the trap (the file service's, the item
// scanner's, Subscript out of range for a file that holds more items than the list has entries).
class WordListSet {
 public:
  static constexpr int kLists = 5;
  static constexpr int kChannel = 1;

  WordListSet(runtime::TextFile& files, runtime::ItemScanner& scanner,
              runtime::StringStore& strings, runtime::ErrorTrap& trap);
  ~WordListSet();
  WordListSet(const WordListSet&) = delete;
  WordListSet& operator=(const WordListSet&) = delete;

  // Fills list `number` (1 to 5) from its file. Prints nothing. Another number raises
  // Subscript out of range.
  void load(int number);

  // List `number`, 1 to 5.
  const WordList& list(int number) const { return lists_.at(static_cast<std::size_t>(number - 1)); }
  // "   KUKA.DAT..." and so on (empty for a number outside 1 to 5).
  static std::string_view label(int number);
  // "kamat\kuka.dat" and so on.
  static std::string_view fileName(int number);

 private:
  void clear(WordList& list);

  runtime::TextFile& files_;
  runtime::ItemScanner& scanner_;
  runtime::StringStore& strings_;
  runtime::ErrorTrap& trap_;
  std::array<WordList, kLists> lists_;
};

}  // namespace generator
