/*
 * Checks the byte budget that strings share. Strings claim bytes from the store as they grow and
 * give them back when cleared or destroyed, so the store has to outlive them. A claim over the
 * budget raises error 14 and changes nothing.
 */
#include "runtime/string_store.h"

#include <gtest/gtest.h>

#include "runtime/message_table.h"
#include "support/raised_error.h"
#include "support/test_host.h"

namespace error = runtime::error;

namespace {

using testing_support::raisedError;

struct StringStore : ::testing::Test {
  testing_support::TestHost rig;
  runtime::ErrorTrap trap{rig.host};
};

TEST_F(StringStore, ClaimsBeyondTheBudgetRaise14AndTakeNothing) {
  runtime::StringStore store{trap, 1000};
  store.claim(600);
  EXPECT_EQ(raisedError(trap, [&] { store.claim(401); }), error::outOfStringSpace);
  EXPECT_EQ(store.used(), 600u);
  store.claim(400);
  EXPECT_EQ(store.used(), 1000u);
  store.release(1000);
  EXPECT_EQ(store.used(), 0u);
}

TEST_F(StringStore, StoredStringsGiveTheirBytesBack) {
  runtime::StringStore store{trap, 1000};
  {
    runtime::StoredString a{store};
    a.append("hello");
    runtime::StoredString b{store};
    for (int i = 0; i < 900; ++i) b.push_back('x');
    // The 5 and 900 bytes held are the least that can be in use; a string may have claimed room
    // ahead.
    EXPECT_GE(store.used(), 905u);
    EXPECT_EQ(raisedError(trap, [&] { b.append(std::string(200, 'y')); }), error::outOfStringSpace);
    EXPECT_EQ(b.size(), 900u);  // unchanged by the refused append
    runtime::StoredString c = std::move(a);
    EXPECT_EQ(c.view(), "hello");
    b.clear();
    EXPECT_LE(store.used(), 100u);
  }
  EXPECT_EQ(store.used(), 0u);
}

TEST_F(StringStore, TheWholeBudgetCanBeUsedByteByByte) {
  runtime::StringStore store{trap, 130};
  runtime::StoredString s{store};
  // Room claimed ahead has to shrink to what is left near the end, or a byte would be refused
  // while the budget still had space for it.
  for (int i = 0; i < 130; ++i) s.push_back('z');
  EXPECT_EQ(store.used(), 130u);
  EXPECT_EQ(raisedError(trap, [&] { s.push_back('z'); }), error::outOfStringSpace);
  EXPECT_EQ(runtime::StringStore::kCapacity, 16u * 1024 * 1024);
}

}  // namespace
