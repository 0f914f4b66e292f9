#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "runtime/error_trap.h"
#include "runtime/string_store.h"
#include "runtime/text_file.h"

namespace runtime {

// The kind of an input item, given by the variable that receives it: a string, or a number
// (single precision). The same kinds serve file items (here) and typed answers (the console's
// line input).
enum class ItemKind { string, numeric };

// The value of a text's item at a position (stage 2), with where the text goes on.
struct StringValue {
  std::string value;
  std::size_t next = 0;        // just after the item (at its comma, or after its closing quote)
  std::size_t terminator = 0;  // the first byte from `next` on that is not a blank, TAB or LF,
                               // or the size of the text
  friend bool operator==(const StringValue&, const StringValue&) = default;
};

// The rules that cut input text into items. From a file channel, readItem() reads exactly the
// bytes of one item and its delimiter (stage 1) and then takes the value out of them (stage 2,
// or the number conversion the caller supplies); the raw text is held in the string store,
// so an item that does not fit raises Out of string space. Reading at the end of the data
// raises Input past end of file; errors of the channel and of the conversion pass through.
class ItemScanner {
 public:
  // Converts the raw text of a numeric item (anything after the number is ignored). The number
  // conversion is the console's (NumberText), a layer above this one: the caller hands it in.
  using NumberConverter = std::function<float(std::string_view)>;
  using Item = std::variant<std::string, float>;

  ItemScanner(TextFile& files, StringStore& strings, ErrorTrap& trap)
      : files_(files), strings_(strings), trap_(trap) {}

  // One item from a file channel: a string item's value, or what `convert` makes of a numeric
  // item's raw text (a numeric item needs it).
  Item readItem(int channel, ItemKind kind, const NumberConverter& convert = {});

  // Stage 2: the string value of `text` at `pos`. Pure.
  static StringValue stringValue(std::string_view text, std::size_t pos);

 private:
  void scan(int channel, ItemKind kind, StoredString& raw);
  // The item's bytes, each handed to `keep` as it is read.
  template <typename Keep>
  void scanInto(int channel, ItemKind kind, const Keep& keep);

  TextFile& files_;
  StringStore& strings_;
  ErrorTrap& trap_;
};

}  // namespace runtime
