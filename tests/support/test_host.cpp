/*
 * Reads screen rows back as text without trailing blanks, so tests can compare them with short
 * literals.
 */
#include "support/test_host.h"

namespace testing_support {

std::string trimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string trimmedRow(const platform::ScreenBuffer& cells, int r) {
  std::string text;
  // Columns count from 1, so the last one is included.
  for (int c = 1; c <= cells.columns(); ++c)
    text.push_back(static_cast<char>(cells.at(r, c).character));
  return trimRight(text);
}

}  // namespace testing_support
