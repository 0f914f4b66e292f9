// Whole word-list files: the input is the bytes of kamat\kuka.dat on an in-memory file system.
// The list is loaded as the program loads it, the file is cut into string items and into
// numeric items, and once more under a small string budget.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/number_text.h"
#include "fuzz/fuzz_check.h"
#include "generator/word_list.h"
#include "runtime/item_scanner.h"
#include "runtime/message_table.h"
#include "runtime/string_store.h"
#include "runtime/text_file.h"
#include "support/raised_error.h"
#include "support/test_host.h"

namespace {

constexpr std::string_view kListPath = "kamat/kuka.dat";

// The in-memory host of one run: the display, keyboard, clock and interrupts are shared,
// the streams (which collect the diagnostics) and the files are new.
struct Run {
  explicit Run(std::string_view bytes) { disk.addFile(kListPath, std::string(bytes)); }
  static testing_support::TestHost& shared() {
    static testing_support::TestHost host;
    return host;
  }
  platform::MemoryStreams streams{true, false};
  platform::MemoryFileSystem disk;
  platform::Host host{shared().display, shared().keyboard,   streams,
                      shared().clock,   shared().interrupts, disk};
  runtime::ErrorTrap trap{host};
};

struct Loaded {
  int error = 0;
  float count = 0.0f;
  std::vector<std::string> entries;  // the first `count` entries
};

Loaded loadList(std::string_view bytes, std::size_t budget) {
  Run run(bytes);
  runtime::TextFile files(run.disk, run.trap);
  runtime::StringStore strings(run.trap, budget);
  Loaded loaded;
  {
    runtime::ItemScanner scanner(files, strings, run.trap);
    generator::WordListSet lists(files, scanner, strings, run.trap);
    loaded.error = testing_support::handledError(run.trap, [&] { lists.load(1); });
    const generator::WordList& list = lists.list(1);
    loaded.count = list.count();
    FUZZ_CHECK(loaded.count >= 0.0f && loaded.count <= 601.0f);
    // The entries the items filled are kept; every entry after them is empty.
    const int filled = static_cast<int>(loaded.count);
    loaded.entries.reserve(static_cast<std::size_t>(filled));
    for (int i = 0; i < generator::WordList::kEntries; ++i) {
      if (i < filled) {
        loaded.entries.push_back(list.entry(i));
      } else {
        FUZZ_CHECK(list.entry(i).empty());
      }
    }
    FUZZ_CHECK(strings.used() <= strings.capacity());
  }
  // The file is closed on every way out, and the lists gave their bytes back.
  FUZZ_CHECK(run.disk.openHandles() == 0);
  FUZZ_CHECK(strings.used() == 0);
  // A failure names its error on standard error.
  if (loaded.error != 0) {
    const std::string tag = "(error " + std::to_string(loaded.error) + ")";
    FUZZ_CHECK(run.streams.diagnostics().find(tag) != std::string::npos);
  }
  return loaded;
}

// Every item of the file, without the list's limit; `error` is what ended the reading (0 when
// the data simply ran out).
struct Scanned {
  int error = 0;
  std::vector<std::string> items;
};

Scanned scanAll(std::string_view bytes, runtime::ItemKind kind) {
  Run run(bytes);
  runtime::TextFile files(run.disk, run.trap);
  runtime::StringStore strings(run.trap);
  runtime::ItemScanner scanner(files, strings, run.trap);
  Scanned scanned;
  const auto convert = [&](std::string_view raw) {
    const console::ParsedNumber number = console::number_text::read(raw, 0);
    if (number.error != 0) run.trap.raiseError(number.error);
    FUZZ_CHECK(std::isfinite(number.value));
    return number.value;
  };
  scanned.error = testing_support::handledError(run.trap, [&] {
    files.open("kamat\\kuka.dat", 1, runtime::TextFile::Mode::input);
    // Every item consumes at least one byte, so there are at most as many items as bytes.
    while (!files.atEnd(1)) {
      FUZZ_CHECK(scanned.items.size() <= bytes.size());
      const runtime::ItemScanner::Item item = scanner.readItem(1, kind, convert);
      if (kind == runtime::ItemKind::string) {
        scanned.items.push_back(std::get<std::string>(item));
      } else {
        scanned.items.emplace_back();
      }
    }
    files.close(1);
  });
  FUZZ_CHECK(run.disk.openHandles() == 0);
  return scanned;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // String items: no NUL, and no byte that the file does not hold as often.
  const Scanned strings = scanAll(bytes, runtime::ItemKind::string);
  FUZZ_CHECK(strings.error == 0 || strings.error == runtime::error::inputPastEnd);
  std::array<std::size_t, 256> inFile{};
  std::array<std::size_t, 256> inItems{};
  for (char c : bytes) ++inFile[static_cast<std::uint8_t>(c)];
  for (const std::string& item : strings.items) {
    FUZZ_CHECK(item.find('\0') == std::string::npos);
    for (char c : item) ++inItems[static_cast<std::uint8_t>(c)];
  }
  for (std::size_t b = 0; b < 256; ++b) FUZZ_CHECK(inItems[b] <= inFile[b]);

  // Numeric items end in a number or in one of the reading's errors.
  const Scanned numbers = scanAll(bytes, runtime::ItemKind::numeric);
  FUZZ_CHECK(numbers.error == 0 || numbers.error == runtime::error::inputPastEnd ||
             numbers.error == runtime::error::overflow ||
             numbers.error == runtime::error::typeMismatch);

  // The list: a whole count of at most 601 and exactly the items scanned, or the failure.
  const Loaded list = loadList(bytes, runtime::StringStore::kCapacity);
  if (list.error == 0) {
    FUZZ_CHECK(strings.error == 0);
    FUZZ_CHECK(list.count == std::floor(list.count));
    FUZZ_CHECK(static_cast<std::size_t>(list.count) == strings.items.size());
    FUZZ_CHECK(list.entries == strings.items);
  } else if (strings.error == 0) {
    FUZZ_CHECK(list.error == runtime::error::subscriptOutOfRange);
    FUZZ_CHECK(strings.items.size() > 601);
  } else {
    // The read that met the end of the data, unless the 602nd item came first.
    FUZZ_CHECK(list.error == strings.error || list.error == runtime::error::subscriptOutOfRange);
  }

  // Under a budget smaller than the file, loading ends the same way or in 14.
  const Loaded small = loadList(bytes, size / 2 + 1);
  FUZZ_CHECK(small.error == list.error || small.error == runtime::error::outOfStringSpace);
  if (small.error == 0) FUZZ_CHECK(small.count == list.count && small.entries == list.entries);
  return 0;
}
