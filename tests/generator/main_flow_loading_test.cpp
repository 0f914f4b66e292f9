// The main flow's loading phase on the in-memory host: the progress rows, the ready message,
// and the failure message after the label of a list that cannot be loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/main_flow.h"
#include "support/test_host.h"

namespace {

using testing_support::TestHost;
using testing_support::trimRight;

const char* const kLists[] = {"kuka", "tekee", "kohde", "milloin", "missa"};

// The rows of the last 50-row frame shown, and the attribute at column 2 of each.
struct LastFrame {
  std::vector<std::string> rows;
  std::vector<std::uint8_t> attributes;
};

LastFrame runFlow(TestHost& rig, int& exitCode) {
  LastFrame frame;
  rig.display.onPresent = [&](const platform::MemoryDisplay& d) {
    if (d.rows() != 50 || trimRight(d.rowText(1)).empty()) return;  // not the cleared screen
    frame.rows.clear();
    frame.attributes.clear();
    for (int r = 1; r <= 20; ++r) {
      frame.rows.push_back(trimRight(d.rowText(r)));
      frame.attributes.push_back(d.attributeAt(r, 2));
    }
  };
  // Answers for the dialogue after the loading: a file name, a count, the key.
  rig.keyboard.type("out.txt\r10\r\x1b");
  generator::MainFlow flow(rig.host);
  exitCode = flow.run();
  return frame;
}

TEST(MainFlowLoading, ProgressRowsThenReady) {
  TestHost rig;
  const char* const contents[] = {"a\r\nb\r\nc\r\n", "", "x,y\r\n", "\r\n",
                                  "p\x84iv\x84ll\x84\r\n"};
  for (int i = 0; i < 5; ++i) {
    rig.files.addFile(std::string("kamat/") + kLists[i] + ".dat", contents[i]);
  }
  int code = -1;
  const LastFrame frame = runFlow(rig, code);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(frame.rows.size(), 20u);
  const std::vector<std::string> expected = {
      " Initializing:",
      "   KUKA.DAT... OK.     (found 3 words)",
      "   TEKEE.DAT... OK.     (found 0 words)",
      "   KOHDE.DAT... OK.     (found 2 words)",
      "   MILLOIN.DAT... OK.     (found 1 words)",
      "   MISSA.DAT... OK.     (found 1 words)",
      "",
      "",
      " All systems ready !!!",
  };
  EXPECT_EQ(std::vector<std::string>(frame.rows.begin() + 6, frame.rows.begin() + 15), expected);
  EXPECT_EQ(frame.attributes[7], 0x07);
  EXPECT_EQ(rig.files.openHandles(), 0);
  EXPECT_EQ(rig.streams.diagnostics(), "");
}

TEST(MainFlowLoading, AFailingListLeavesItsLabelAloneThenTheMessage) {
  TestHost rig;
  rig.files.addFile("kamat/kuka.dat", "yksi\r\n");
  rig.files.addFile("kamat/tekee.dat", "kaksi\r\n");
  // kohde.dat is missing
  int code = -1;
  const LastFrame frame = runFlow(rig, code);
  EXPECT_EQ(code, 1);
  ASSERT_EQ(frame.rows.size(), 20u);
  const std::vector<std::string> expected = {
      "   KUKA.DAT... OK.     (found 1 words)",
      "   TEKEE.DAT... OK.     (found 1 words)",
      "   KOHDE.DAT...",
      " Jokin tiedosto puuttuu/on lukukelvoton/vaurioitunut tai",
      " sanoja oli tiedostoissa liikaa !!!",
      " Asenna ohjelma uudelleen tai tarkasta KAMAT hakemiston tiedostot !",
      "",
  };
  EXPECT_EQ(std::vector<std::string>(frame.rows.begin() + 7, frame.rows.begin() + 14), expected);
  EXPECT_EQ(frame.attributes[9], 0x07);   // the label, in the loading colour
  EXPECT_EQ(frame.attributes[10], 0x0F);  // the message in bright white on black
  EXPECT_EQ(rig.streams.diagnostics(), "quillborrow: kamat/kohde.dat: File not found (error 53)\n");
}

TEST(MainFlowLoading, TheEndClosesTheListLeftOpenByAFailure) {
  TestHost rig;
  std::string text;
  for (int i = 0; i < 602; ++i) text += "sana\r\n";
  rig.files.addFile("kamat/kuka.dat", text);
  int code = -1;
  runFlow(rig, code);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(rig.files.openHandles(), 0);
  EXPECT_EQ(rig.streams.diagnostics(),
            "quillborrow: kamat/kuka.dat: Subscript out of range (error 9)\n");
}

}  // namespace
