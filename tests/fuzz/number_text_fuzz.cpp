// Reading numbers from arbitrary text: the first input byte picks the start position, the rest
// is the text. The value read is held against an exact model of the reading rule.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "console/number_text.h"
#include "console/number_text_model.h"
#include "fuzz/fuzz_check.h"
#include "runtime/message_table.h"

namespace {

bool isSpacing(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::uint32_t bitsOf(float x) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t start = data[0] % (text.size() + 1);

  const console::ParsedNumber read = console::number_text::read(text, start);
  FUZZ_CHECK(read.error == 0 || read.error == runtime::error::overflow ||
             read.error == runtime::error::typeMismatch);

  if (read.error == 0) {
    // A value, and a single at that: finite.
    FUZZ_CHECK(std::isfinite(read.value));
    // The end and the terminator lie inside the text, in order, with only blanks, TABs and
    // LFs between them and none at the terminator.
    FUZZ_CHECK(start <= read.end);
    FUZZ_CHECK(read.end <= read.terminator);
    FUZZ_CHECK(read.terminator <= text.size());
    for (std::size_t i = read.end; i < read.terminator; ++i) FUZZ_CHECK(isSpacing(text[i]));
    if (read.terminator < text.size()) FUZZ_CHECK(!isSpacing(text[read.terminator]));

    // The printed form is at most 13 characters and reads back as the same number to seven
    // significant digits.
    const std::string printed = console::number_text::format(read.value);
    FUZZ_CHECK(printed.size() <= console::number_text::kMaxTextLength);
    const console::ParsedNumber again = console::number_text::read(printed, 0);
    FUZZ_CHECK(again.error == 0);
    FUZZ_CHECK(again.terminator == printed.size());
    const float tolerance =
        std::max(std::fabs(read.value) * 1e-6f, std::numeric_limits<float>::denorm_min());
    FUZZ_CHECK(std::fabs(again.value - read.value) <= tolerance);
  }

  // A decimal number has the value that the exact model of reading gives it, bit for bit, or
  // overflows where the model does; a type suffix that does not fit comes after the value.
  const number_text_model::Expected expected = number_text_model::read(text, start);
  if (expected.decimal) {
    if (expected.overflow) {
      FUZZ_CHECK(read.error == runtime::error::overflow);
    } else {
      FUZZ_CHECK(read.error != runtime::error::overflow);
      if (read.error == 0) FUZZ_CHECK(bitsOf(read.value) == bitsOf(expected.value));
    }
  }

  // Reading is pure: the same text gives the same result.
  const console::ParsedNumber twice = console::number_text::read(text, start);
  FUZZ_CHECK(twice.error == read.error);
  if (read.error == 0) {
    FUZZ_CHECK(std::memcmp(&twice.value, &read.value, sizeof(float)) == 0);
    FUZZ_CHECK(twice.end == read.end && twice.terminator == read.terminator);
  }

  return 0;
}
