/*
 * Checks, from one table of paths, that splitting at slashes gives the expected names in order.
 */
#include "platform/posix/path_components.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>

namespace {

TEST(PathComponents, TheNamesBetweenTheSlashes) {
  struct Case {
    std::string_view path;
    std::deque<std::string> names;
  };
  // Leading, doubled and trailing slashes give no empty names, so "/" yields none; "." and ".."
  // stay as names, unresolved.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a/b.txt", {"a", "b.txt"}},
      {"/abs/path", {"abs", "path"}},
      {"a//b/", {"a", "b"}},
      {"/", {}},
      {"./a/../b", {".", "a", "..", "b"}},
      {"p\xc3\xa4/x y", {"p\xc3\xa4", "x y"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::pathComponents(c.path), c.names) << c.path;
  }
}

}  // namespace
