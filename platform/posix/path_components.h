#pragma once

#include <deque>
#include <string>
#include <string_view>

namespace platform {

// Links a POSIX system follows in one lookup at most; a host that follows links itself stops
// there too.
constexpr int kMaxLinks = 40;

// The names of a host path in their order: what lies between its slashes, the empty ones left
// out ("/a//b/" is "a", "b"); "." and ".." are kept for the caller to take as it walks.
std::deque<std::string> pathComponents(std::string_view path);

}  // namespace platform
