// Reading numbers from arbitrary text: the first input byte picks the start position, the rest
// is the text.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "console/number_text.h"
#include "fuzz/fuzz_check.h"
#include "runtime/message_table.h"

namespace {

bool isSpacing(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The text from `start` is blanks and at most 18 decimal digits, nothing else: its value is
// known exactly.
bool plainWholeNumber(std::string_view text, std::size_t start, long double& value) {
  std::size_t i = start;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size() || text.size() - i > 18) return false;
  value = 0.0L;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10.0L + static_cast<long double>(text[i] - '0');
  }
  return true;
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

    // A plain whole number of up to 18 digits is exact in extended precision: its value is
    // that number rounded to double, then to single.
    long double whole = 0.0L;
    if (plainWholeNumber(text, start, whole)) {
      FUZZ_CHECK(read.value == static_cast<float>(static_cast<double>(whole)));
      FUZZ_CHECK(read.terminator == text.size());
    }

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

  // Reading is pure: the same text gives the same result.
  const console::ParsedNumber twice = console::number_text::read(text, start);
  FUZZ_CHECK(twice.error == read.error);
  if (read.error == 0) {
    FUZZ_CHECK(std::memcmp(&twice.value, &read.value, sizeof(float)) == 0);
    FUZZ_CHECK(twice.end == read.end && twice.terminator == read.terminator);
  }

  return 0;
}
