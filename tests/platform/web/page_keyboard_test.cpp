/*
 * Checks how PageKeyboard turns the page's queue of browser presses into PC keys, and how looking,
 * waiting and flushing treat that queue. FakeSource plays the page: it hands out presses in order,
 * reports a stop request and records the timeouts it is asked for without ever waiting. The tests
 * read those timeouts to tell a look from a wait.
 */
#include "platform/web/page_keyboard.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "platform/pc_keys.h"
#include "support/printers.h"

namespace {

using platform::BrowserKey;
using platform::KeyPress;
namespace keys = platform::keys;

// The page's side: presses handed over, a stop request, and how long each take waited.
class FakeSource : public platform::KeySource {
 public:
  std::optional<BrowserKey> next(int timeoutMs) override {
    waits.push_back(timeoutMs);
    // A stop request goes before queued presses: while it is set, nothing is taken from the queue.
    if (stop != 0 || presses.empty()) {
      // A negative timeout asks for a wait without limit. The fake cannot block, so it fails the
      // test and returns.
      if (timeoutMs < 0 && stop == 0) ADD_FAILURE() << "a wait for ever with nothing to come";
      return std::nullopt;
    }
    BrowserKey key = presses.front();
    presses.pop_front();
    return key;
  }
  int stopRequest() const override { return stop; }

  std::deque<BrowserKey> presses;
  std::vector<int> waits;
  int stop = 0;
};

const BrowserKey kA{u"a", u"KeyA", 0};
const BrowserKey kShiftAlone{u"Shift", u"ShiftLeft", BrowserKey::shift};
const BrowserKey kEnter{u"Enter", u"Enter", 0};

TEST(PageKeyboard, TakesPressesInOrderDroppingThoseThatAreNoPcKey) {
  FakeSource source;
  source.presses = {kShiftAlone, kA, kShiftAlone, kEnter};
  platform::PageKeyboard keyboard(source);
  // This look has to drop the leading Shift to find the "a", and must keep the "a" for waitKey,
  // since next removes what it returns.
  EXPECT_TRUE(keyboard.keyWaiting());
  EXPECT_EQ(keyboard.waitKey(), (KeyPress{'a', 30}));
  EXPECT_EQ(keyboard.waitKey(), keys::kEnter);
  EXPECT_FALSE(keyboard.keyWaiting());
  // Looking for a key never waits.
  for (int wait : source.waits) EXPECT_EQ(wait, 0);
}

TEST(PageKeyboard, AWaitEndsOnAStopRequestAndTheFlushDropsEverything) {
  FakeSource source;
  platform::PageInterrupts interrupts(source);
  platform::PageKeyboard keyboard(source);
  source.stop = 15;
  EXPECT_EQ(keyboard.waitKey(), std::nullopt);
  keyboard.awaitKey(1000);  // returns at once
  EXPECT_EQ(interrupts.pendingStop(), 15);

  source.stop = 0;
  source.presses = {kA, kEnter};
  EXPECT_TRUE(keyboard.keyWaiting());
  // Puts a fresh press in the source after the look above, so the flush has to drop any key the
  // keyboard already holds as well as this one.
  source.presses = {kA};
  keyboard.flush();
  EXPECT_FALSE(keyboard.keyWaiting());
  EXPECT_TRUE(source.presses.empty());
}

TEST(PageKeyboard, AwaitingAKeyTakesNoneAndWaitsNoLongerThanAsked) {
  FakeSource source;
  platform::PageKeyboard keyboard(source);
  source.presses = {kA};
  keyboard.awaitKey(200);
  // The first timeout may be shorter than the 200 asked for, but a 0 would mean that awaitKey
  // merely looked.
  EXPECT_LE(source.waits.front(), 200);
  EXPECT_GE(source.waits.front(), 100);
  EXPECT_TRUE(keyboard.keyWaiting());  // the key is still there
  EXPECT_EQ(keyboard.waitKey(), (KeyPress{'a', 30}));
  // Leaves just the timeouts of the next awaitKey to check, this time with an empty queue.
  source.waits.clear();
  keyboard.awaitKey(30);
  ASSERT_FALSE(source.waits.empty());
  for (int wait : source.waits) EXPECT_LE(wait, 30);
}

}  // namespace
