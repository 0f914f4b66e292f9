// The texts of the run-time's error numbers and messages.
#include "runtime/message_table.h"

#include <gtest/gtest.h>

namespace error = runtime::error;

namespace {

// A number with no text of its own, such as error 1 or message 0x7777, gives the fallback text
// rather than an empty one, so the result of a lookup can be printed as it is.
TEST(MessageTable, TextsAndUnprintable) {
  EXPECT_EQ(runtime::errorText(error::inputPastEnd), "Input past end of file");
  EXPECT_EQ(runtime::errorText(error::pathFileAccessError), "Path/File access error");
  EXPECT_EQ(runtime::errorText(1), "Unprintable error");
  EXPECT_EQ(runtime::messageText(runtime::message::redoFromStart), "Redo from start");
  EXPECT_EQ(runtime::messageText(runtime::message::hitAnyKey), "Hit any key to return to system");
  EXPECT_EQ(runtime::messageText(0x7777), "Unprintable error");
}

}  // namespace
