#pragma once

#include <string>
#include <string_view>

namespace runtime {

// The run-time's one case rule, for file names and for texts the program shows: "a" to "z"
// are made upper case, every other byte (code page 437's accented letters too) stays as it is.
inline char upperCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string upperCase(std::string_view text) {
  std::string copy(text);
  for (char& c : copy) c = upperCase(c);
  return copy;
}

}  // namespace runtime
