#pragma once

#include <cstring>
#include <type_traits>

namespace runtime {

// The bits of `from` read as a `To` of the same size (what std::bit_cast does, for the C++
// libraries that do not have it yet, such as the one the web build links).
template <class To, class From>
To bitPattern(const From& from) {
  static_assert(sizeof(To) == sizeof(From), "the two types must be of one size");
  static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

}  // namespace runtime
