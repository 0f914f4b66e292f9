/*
 * Checks through string and single-character calls that only ASCII a to z change, bytes above 0x7F
 * staying as given.
 */
#include "runtime/upper_case.h"

#include <gtest/gtest.h>

namespace {

TEST(UpperCase, ChangesOnlyAToZ) {
  EXPECT_EQ(runtime::upperCase("k\x84ytit.txt"), "K\x84YTIT.TXT");
  EXPECT_EQ(runtime::upperCase(""), "");
  EXPECT_EQ(runtime::upperCase("az AZ `{@[09\xe4"), "AZ AZ `{@[09\xe4");
  EXPECT_EQ(runtime::upperCase('q'), 'Q');
  EXPECT_EQ(runtime::upperCase('\x84'), '\x84');
}

}  // namespace
