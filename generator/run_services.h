#pragma once

#include "generator/word_list.h"
#include "platform/host.h"
#include "runtime/error_trap.h"
#include "runtime/item_scanner.h"
#include "runtime/random_source.h"
#include "runtime/string_store.h"
#include "runtime/text_file.h"

namespace generator {

// The run-time's services of one run on `host`, each built on those before it in this order
// and gone in the reverse: the error trap (the one path of every failure, and the end), the
// string store, the file service, the item scanner, the word lists and the random source. The
// dialogue (MainFlow) and the batch mode (BatchRun) each own one and build what they add on
// it: the screen and the line input, the sentence output.
struct RunServices {
  explicit RunServices(platform::Host& host);
  RunServices(const RunServices&) = delete;
  RunServices& operator=(const RunServices&) = delete;

  runtime::ErrorTrap trap;
  runtime::StringStore strings;
  runtime::TextFile files;
  runtime::ItemScanner scanner;
  WordListSet lists;
  runtime::RandomSource random;
};

}  // namespace generator
