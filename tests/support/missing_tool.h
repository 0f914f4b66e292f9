#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace testing_support {

// A test that needs a tool the set-up installs (scripts/deps.sh: tmux, localedef with the
// locales package, mkfs.ext4, ...) does not pass by skipping where the tool is missing: it
// fails, naming it. Only a developer who asks for it, with QB_ALLOW_MISSING_TOOLS=1 in the
// environment, gets a skip instead; never in CI (CI=true), whatever the environment says.
inline bool missingToolMaySkip() {
  const char* allowed = std::getenv("QB_ALLOW_MISSING_TOOLS");
  const char* ci = std::getenv("CI");
  return allowed != nullptr && std::string_view(allowed) == "1" &&
         (ci == nullptr || std::string_view(ci) != "true");
}

// The message of a test that cannot run for want of a tool: `missing` says which.
inline std::string missingToolMessage(const std::string& missing) {
  return missingToolMaySkip()
             ? missing + " (skipped: QB_ALLOW_MISSING_TOOLS=1)"
             : missing +
                   ": scripts/deps.sh --test installs it (QB_ALLOW_MISSING_TOOLS=1, outside "
                   "CI, skips such a test instead)";
}

}  // namespace testing_support

// In a test (or its SetUp) that needs a tool the set-up installs: `missing` is empty where the
// tool is there, else what is missing. A missing tool fails the test, or skips it where the
// environment allows (testing_support::missingToolMaySkip()).
#define REQUIRE_TOOL(missing)                                             \
  do {                                                                    \
    if (const std::string qbMissing = (missing); !qbMissing.empty()) {    \
      if (::testing_support::missingToolMaySkip()) {                      \
        GTEST_SKIP() << ::testing_support::missingToolMessage(qbMissing); \
      } else {                                                            \
        FAIL() << ::testing_support::missingToolMessage(qbMissing);       \
      }                                                                   \
    }                                                                     \
  } while (false)
