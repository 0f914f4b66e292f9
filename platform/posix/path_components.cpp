/*
 * Splits a path at its slashes into copies of the names.
 */
#include "platform/posix/path_components.h"

#include <algorithm>

namespace platform {

std::deque<std::string> pathComponents(std::string_view path) {
  std::deque<std::string> parts;
  std::size_t start = 0;
  while (start < path.size()) {
    // Without a further slash, npos is cut to the size, which ends the loop.
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

}  // namespace platform
