/*
 * Reads a numbered word file item by item into a fixed array of strings and keeps the string
 * store's account in step with it. Each non-empty item is claimed before it is stored, and
 * clearing a list releases the same total, both when it is reloaded and when the set is destroyed.
 * Labels and paths come from a constant table indexed by the list number minus one.
 */
#include "generator/word_list.h"

#include <variant>

#include "platform/list_files.h"
#include "runtime/message_table.h"

namespace generator {

namespace {

struct ListInfo {
  std::string_view label;
  std::string_view file;
};

constexpr ListInfo kListInfo[WordListSet::kLists] = {
    {"   KUKA.DAT...", "kamat\\kuka.dat"},   {"   TEKEE.DAT...", "kamat\\tekee.dat"},
    {"   KOHDE.DAT...", "kamat\\kohde.dat"}, {"   MILLOIN.DAT...", "kamat\\milloin.dat"},
    {"   MISSA.DAT...", "kamat\\missa.dat"},
};

// The hosts may read the lists' directory from elsewhere (platform::ListFiles): every list is
// named in it.
static_assert([] {
  for (const ListInfo& info : kListInfo) {
    // The separator is checked as well as the prefix, so a longer directory name that merely
    // begins the same way does not pass.
    if (!info.file.starts_with(platform::kListDirectory) ||
        info.file.substr(platform::kListDirectory.size(), 1) != "\\") {
      return false;
    }
  }
  return true;
}());

}  // namespace

const std::string& WordList::empty() {
  static const std::string kEmpty;
  return kEmpty;
}

WordListSet::WordListSet(runtime::TextFile& files, runtime::ItemScanner& scanner,
                         runtime::StringStore& strings, runtime::ErrorTrap& trap)
    : files_(files), scanner_(scanner), strings_(strings), trap_(trap) {}

WordListSet::~WordListSet() {
  for (WordList& list : lists_) clear(list);
}

std::string_view WordListSet::label(int number) {
  return number >= 1 && number <= kLists ? kListInfo[number - 1].label : std::string_view();
}

std::string_view WordListSet::fileName(int number) {
  return number >= 1 && number <= kLists ? kListInfo[number - 1].file : std::string_view();
}

void WordListSet::clear(WordList& list) {
  for (std::string& entry : list.entries_) entry.clear();
  strings_.release(list.claimed_);
  // With the total back at zero, clearing again releases no bytes twice.
  list.claimed_ = 0;
  list.count_ = 0.0f;
}

void WordListSet::load(int number) {
  if (number < 1 || number > kLists) trap_.raiseError(runtime::error::subscriptOutOfRange);
  WordList& list = lists_[static_cast<std::size_t>(number - 1)];
  const std::string_view file = fileName(number);
  files_.open(file, kChannel, runtime::TextFile::Mode::input);
  // The old words go only after the open, so an open that raises leaves the list and its claim as
  // they were.
  clear(list);
  int items = 0;
  while (!files_.atEnd(kChannel)) {
    std::string item =
        std::get<std::string>(scanner_.readItem(kChannel, runtime::ItemKind::string));
    // Item 601 is stored at index 600; a 602nd raises here, before it could be written past the
    // array.
    if (items == WordList::kEntries)
      trap_.raiseError(runtime::error::subscriptOutOfRange, files_.name(kChannel));
    if (!item.empty()) {
      strings_.claim(item.size(), files_.name(kChannel));
      list.claimed_ += item.size();
      list.entries_[static_cast<std::size_t>(items)] = std::move(item);
    }
    // An empty item still takes its place: "a", "", "b" give a count of 3, with "b" at index 2.
    ++items;
    // The count is a single-precision number; every whole count up to 601 is exact in it.
    list.count_ = static_cast<float>(static_cast<long double>(list.count_) + 1.0L);
  }
  files_.close(kChannel);
}

}  // namespace generator
