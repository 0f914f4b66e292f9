#include "generator/main_flow.h"

#include <gtest/gtest.h>

#include "support/test_host.h"

namespace {

using platform::DisplayClass;
using testing_support::TestHost;
using testing_support::trimRight;

std::string shownRow(const TestHost& rig, int r) { return trimRight(rig.display.rowText(r)); }

TEST(MainFlow, StartupScreenThenFarewell) {
  TestHost rig;
  for (const char* list : {"kuka", "tekee", "kohde", "milloin", "missa"}) {
    rig.files.addFile(std::string("kamat/") + list + ".dat", "sana\r\n");
  }
  // The last frame of the 50-row screen before the farewell clears it.
  std::vector<std::string> banner;
  std::uint8_t titleAttribute = 0;
  std::uint8_t titleEndAttribute = 0;
  rig.display.onPresent = [&](const platform::MemoryDisplay& d) {
    if (d.rows() != 50 || shownRow(rig, 1).empty()) return;
    banner.clear();
    for (int r = 1; r <= 12; ++r) banner.push_back(shownRow(rig, r));
    titleAttribute = d.attributeAt(1, 1);
    titleEndAttribute = d.attributeAt(1, 80);
  };
  generator::MainFlow flow(rig.host);
  EXPECT_EQ(flow.run(), 0);

  ASSERT_EQ(banner.size(), 12u);
  EXPECT_EQ(banner[0], trimRight(std::string(generator::MainFlow::kTitleBar)));
  EXPECT_EQ(titleAttribute, 0x4F);
  EXPECT_EQ(titleEndAttribute, 0x4F);
  EXPECT_EQ(banner[1], "");
  EXPECT_EQ(banner[2], " Quillborrow 2000 - Loading...");
  EXPECT_EQ(banner[3], "");
  EXPECT_EQ(banner[4], " Formatting variables... OK. Variables are ready...");
  EXPECT_EQ(banner[5], "");
  EXPECT_EQ(banner[6], " Initializing:");

  EXPECT_EQ(rig.display.rows(), 25);
  EXPECT_EQ(shownRow(rig, 1), " Kiitos kun k\x84ytit Quillborrow 2000 - ohjelmaa !!!");
  EXPECT_EQ(rig.display.attributeAt(1, 2), 0x07);
  EXPECT_EQ(rig.streams.diagnostics(), "");
  EXPECT_TRUE(rig.display.finished());
}

TEST(MainFlow, DisplayWithoutFiftyRowsShowsOnlyTheFailureMessage) {
  platform::DisplayState startup;
  startup.cursorRow = 2;  // below the command line that started the program
  TestHost rig(DisplayClass::ega, true, true, startup);
  rig.display.setStartupText({"C:\\>quillborrow"});
  generator::MainFlow flow(rig.host);
  const int code = flow.run();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(rig.display.modeChanges(), 0);  // never cleared
  EXPECT_EQ(shownRow(rig, 1), "C:\\>quillborrow");
  EXPECT_EQ(shownRow(rig, 2), "");
  EXPECT_EQ(shownRow(rig, 3), " Jokin tiedosto puuttuu/on lukukelvoton/vaurioitunut tai");
  EXPECT_EQ(shownRow(rig, 4), " sanoja oli tiedostoissa liikaa !!!");
  EXPECT_EQ(shownRow(rig, 5), " Asenna ohjelma uudelleen tai tarkasta KAMAT hakemiston tiedostot !");
  EXPECT_EQ(rig.display.attributeAt(3, 2), 0x0F);
  EXPECT_EQ(rig.streams.diagnostics(), "quillborrow: Illegal function call (error 5)\n");
}

}  // namespace
