/*
 * Runs the whole program flow against an in-memory host and checks the exit code, the rows and
 * attributes on the display, and the diagnostics. Keys are mostly queued before run(), which takes
 * them in order as it asks for the file name, the count and the key that ends the wait. The 50-row
 * work screen is gone once a completed run returns, so an onPresent hook, set before the run,
 * copies its contents. The 25-row farewell screen is read straight from the display afterwards.
 */
#include "generator/main_flow.h"

#include <gtest/gtest.h>

#include "support/test_host.h"

namespace {

using platform::DisplayClass;
using testing_support::TestHost;
using testing_support::trimRight;

// Trailing blanks are cut, so an empty row compares equal to "" and expected texts need no padding
// to the screen's width. Rows count from 1.
std::string shownRow(const TestHost& rig, int r) { return trimRight(rig.display.rowText(r)); }

// Word lists of one word each, for runs that go past the loading.
void addWordLists(TestHost& rig) {
  for (const char* list : {"kuka", "tekee", "kohde", "milloin", "missa"}) {
    rig.files.addFile(std::string("kamat/") + list + ".dat", "sana\r\n");
  }
}

// The answers of a whole run, typed ahead: the file name, the count and the key that ends
// the wait.
void typeAnswers(TestHost& rig, std::string_view name, std::string_view count) {
  rig.keyboard.type(name);
  rig.keyboard.press({13, 28});
  rig.keyboard.type(count);
  rig.keyboard.press({13, 28});
  rig.keyboard.press({27, 1});
}

// Records the last frame of the 50-row screen before it was cleared for the farewell screen.
struct LastWorkScreen {
  explicit LastWorkScreen(TestHost& rig) {
    // The hook holds a pointer to this object, so the object must stay where it was built: a copy
    // would not be filled, and a run after its end would write through a dangling pointer.
    rig.display.onPresent = [this](const platform::MemoryDisplay& d) {
      if (d.rows() != 50) return;
      std::vector<std::string> shown;
      bool blank = true;
      for (int r = 1; r <= 50; ++r) {
        shown.push_back(trimRight(d.rowText(r)));
        blank = blank && shown.back().empty();
      }
      if (blank) return;  // the clear before the farewell screen
      // Each frame that gets this far replaces the one before, so after the run the last one is
      // left. Screen row r is at index r - 1 here and in `attributes`.
      rows = std::move(shown);
      attributes.clear();
      for (int r = 1; r <= 50; ++r) attributes.push_back(d.attributeAt(r, 2));
    };
  }
  // The index of the first row that begins with `start`, or rows.size().
  std::size_t find(std::string_view start) const {
    // The result for a missing row is no valid index, so callers check it with ASSERT_LT before
    // they read rows at offsets from it.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].starts_with(start)) return i;
    }
    return rows.size();
  }
  std::vector<std::string> rows;
  std::vector<std::uint8_t> attributes;  // of each row's second column
};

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
    // Passes over the cleared screen and the 25-row one; without this the last frame seen would
    // overwrite the banner with blanks or the farewell text.
    if (d.rows() != 50 || shownRow(rig, 1).empty()) return;
    banner.clear();
    for (int r = 1; r <= 12; ++r) banner.push_back(shownRow(rig, r));
    titleAttribute = d.attributeAt(1, 1);
    titleEndAttribute = d.attributeAt(1, 80);
  };
  typeAnswers(rig, "out.txt", "10");
  generator::MainFlow flow(rig.host);
  EXPECT_EQ(flow.run(), 0);

  ASSERT_EQ(banner.size(), 12u);
  EXPECT_EQ(banner[0], trimRight(std::string(generator::MainFlow::kTitleBar)));
  EXPECT_EQ(titleAttribute, 0x4F);
  // Columns 1 and 80 are both checked because the trimmed text cannot show that the title's
  // colours reach across the full row.
  EXPECT_EQ(titleEndAttribute, 0x4F);
  EXPECT_EQ(banner[1], "");
  EXPECT_EQ(banner[2], " Quillborrow 2000 - Loading...");
  EXPECT_EQ(banner[3], "");
  EXPECT_EQ(banner[4], " Formatting variables... OK. Variables are ready...");
  EXPECT_EQ(banner[5], "");
  EXPECT_EQ(banner[6], " Initializing:");

  EXPECT_EQ(rig.display.rows(), 25);
  // The byte 0x84 is the letter ä in code page 437. A hex escape takes in every hex digit that
  // follows, so it ends here only because y is not one.
  EXPECT_EQ(shownRow(rig, 1), " Kiitos kun k\x84ytit Quillborrow 2000 - ohjelmaa !!!");
  EXPECT_EQ(rig.display.attributeAt(1, 2), 0x07);
  EXPECT_EQ(rig.streams.diagnostics(), "");
  EXPECT_TRUE(rig.display.finished());
}

TEST(MainFlow, TheDialogueAsksForTheNameAndTheCount) {
  TestHost rig;
  addWordLists(rig);
  LastWorkScreen work(rig);
  typeAnswers(rig, "out.txt", "10");
  generator::MainFlow flow(rig.host);
  EXPECT_EQ(flow.run(), 0);

  const std::size_t ask = work.find("Tiedosto, johon");
  // Also catches a missing prompt: find() then gives rows.size(), and the sum fails here before
  // any row is read.
  ASSERT_LT(ask + 8, work.rows.size());
  EXPECT_EQ(work.rows[ask - 1], "");
  EXPECT_EQ(work.rows[ask], "Tiedosto, johon lauseet tallennetaan: out.txt");
  EXPECT_EQ(work.attributes[ask], 0x0A);
  // The name is echoed in capitals below the prompt, in attribute 0x07 where the prompt row has
  // 0x0A.
  EXPECT_EQ(work.rows[ask + 1], "OUT.TXT");
  EXPECT_EQ(work.attributes[ask + 1], 0x07);
  EXPECT_EQ(work.rows[ask + 2], "Lauseita generoidaan (kpl): 10");
  EXPECT_EQ(work.attributes[ask + 2], 0x0A);
  EXPECT_EQ(work.rows[ask + 3], " 10 kappaletta lauseita");
  EXPECT_EQ(work.attributes[ask + 3], 0x07);
  EXPECT_EQ(work.rows[ask + 4], "");
  EXPECT_EQ(work.rows[ask + 5], "");
  // The second figure is the count plus 2: 10 gives 12 here, and the tests below get 4.5 from 2.5
  // and 2 from 0.
  EXPECT_EQ(work.rows[ask + 6], " Creating OUT.TXT ....    ( 10 lines + notice:  12 )");
  const std::size_t wait = work.find(" Kaikki lauseet generoitu valmiiksi ! Paina nappia");
  ASSERT_LT(wait, work.rows.size());
  EXPECT_EQ(work.rows[wait - 1], "");
  EXPECT_EQ(work.attributes[wait], 0x07);

  EXPECT_EQ(rig.display.rows(), 25);
  EXPECT_EQ(shownRow(rig, 1), " Kiitos kun k\x84ytit Quillborrow 2000 - ohjelmaa !!!");
  EXPECT_EQ(shownRow(rig, 2), "");
  EXPECT_EQ(shownRow(rig, 3), " Viimeksi generoitu tiedosto: OUT.TXT");
  EXPECT_EQ(shownRow(rig, 4), " Lauseita tiedostossa: 10");
  EXPECT_EQ(shownRow(rig, 5), " Rivej\x84: 10 ja huomautus 12 .");
  EXPECT_EQ(shownRow(rig, 6), "");
  EXPECT_EQ(shownRow(rig, 7), " Uusimmat versiot: https://quillborrow.example/");
  EXPECT_EQ(rig.display.attributeAt(3, 2), 0x07);
  EXPECT_EQ(rig.keyboard.waiting(), 0u);  // the key that ended the wait was taken
}

TEST(MainFlow, CountsWithAFractionAndRefusedAnswers) {
  TestHost rig;
  addWordLists(rig);
  LastWorkScreen work(rig);
  // Without quotes the comma splits the answer in two where one name is asked for, so it is
  // refused and the prompt comes again. The quoted form typed next is taken as one name.
  rig.keyboard.type("a,b");
  rig.keyboard.press({13, 28});
  typeAnswers(rig, "\"a,b\"", "2.5");
  generator::MainFlow flow(rig.host);
  // The quoted name keeps its comma, which no file name may hold: creating it fails.
  EXPECT_EQ(flow.run(), 1);

  const std::size_t ask = work.find("Tiedosto, johon");
  ASSERT_LT(ask + 10, work.rows.size());
  EXPECT_EQ(work.rows[ask], "Tiedosto, johon lauseet tallennetaan: a,b");
  EXPECT_EQ(work.rows[ask + 2], "Redo from start");
  EXPECT_EQ(work.rows[ask + 3], "Tiedosto, johon lauseet tallennetaan: \"a,b\"");
  // The quotes are gone from the name. From here the rows lie three lower than in a dialogue
  // without a refusal: the name at ask + 4 instead of ask + 1, the count's echo at ask + 6 instead
  // of ask + 3.
  EXPECT_EQ(work.rows[ask + 4], "A,B");
  EXPECT_EQ(work.rows[ask + 6], " 2.5 kappaletta lauseita");
  EXPECT_EQ(work.rows[ask + 9], " Creating A,B ....    ( 2.5 lines + notice:  4.5 )");
  EXPECT_EQ(work.rows[ask + 10], "");
  EXPECT_EQ(work.rows[ask + 11], " Jokin tiedosto puuttuu/on lukukelvoton/vaurioitunut tai");
  // The diagnostic gives the name as it was typed, in small letters, while the screen shows it in
  // capitals.
  EXPECT_EQ(rig.streams.diagnostics(), "quillborrow: a,b: Bad file name (error 64)\n");
}

TEST(MainFlow, EmptyAnswersGiveAnEmptyNameAndZero) {
  TestHost rig;
  addWordLists(rig);
  LastWorkScreen work(rig);
  typeAnswers(rig, "", "");
  generator::MainFlow flow(rig.host);
  flow.run();
  const std::size_t ask = work.find("Tiedosto, johon");
  ASSERT_LT(ask + 6, work.rows.size());
  EXPECT_EQ(work.rows[ask + 1], "");
  EXPECT_EQ(work.rows[ask + 3], " 0 kappaletta lauseita");
  // The two blanks after "Creating" are those on either side of the empty name.
  EXPECT_EQ(work.rows[ask + 6], " Creating  ....    ( 0 lines + notice:  2 )");
}

// A keyboard on which keys pressed during the key wait take a few polls to arrive.
class SlowKeyboard : public platform::ScriptedKeyboard {
 public:
  bool keyWaiting() override {
    const bool waiting = ScriptedKeyboard::keyWaiting();
    // Only polls made while a key is really there use up the hold-off, so emptyPolls counts
    // withheld keys and not polls of an empty queue. With holdOff 5, five polls say no and the
    // sixth says yes.
    if (waiting && holdOff > 0) {
      --holdOff;
      ++emptyPolls;
      return false;
    }
    return waiting;
  }
  int holdOff = 0;
  int emptyPolls = 0;
};

TEST(MainFlow, TheKeyWaitPollsUntilAKeyArrives) {
  // A key with a character or without one ends the wait; Ctrl-Break and Ctrl-Up, which the
  // poll ignores, do not.
  for (const platform::KeyPress answer : {platform::KeyPress{'k', 37}, platform::KeyPress{0, 59}}) {
    SCOPED_TRACE(static_cast<int>(answer.scanCode));
    TestHost rig;
    addWordLists(rig);
    SlowKeyboard keyboard;
    // Built by hand because rig.host would not use this keyboard; everything else is the rig's
    // own, so the display and files can still be checked through it.
    platform::Host host{rig.display, keyboard, rig.streams, rig.clock, rig.interrupts, rig.files};
    // Answers the name and the count only. The key for the wait is left out, since the hook below
    // supplies it once the prompt is on the screen.
    keyboard.type("x\r1\r");
    bool pressed = false;
    rig.display.onPresent = [&](const platform::MemoryDisplay& d) {
      // The latch makes the keys go in once; otherwise a later frame still showing the prompt
      // would queue them again and spoil the counts below.
      if (pressed || d.rows() != 50) return;
      for (int r = 1; r < 50; ++r) {
        if (trimRight(d.rowText(r)).ends_with("Paina nappia")) pressed = true;
      }
      if (!pressed) return;
      keyboard.press({0, 0});
      keyboard.press({0, 141});
      keyboard.press(answer);
      // Set only now, so the dialogue's own keys were not held back and the five empty polls all
      // belong to the key wait.
      keyboard.holdOff = 5;
    };
    generator::MainFlow flow(host);
    EXPECT_EQ(flow.run(), 0);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(keyboard.emptyPolls, 5);
    EXPECT_EQ(keyboard.awaits(), 5);  // each empty poll waits for the keyboard before the next
    // The two ignored keys were taken from the queue as well, not left in front of the answer.
    EXPECT_EQ(keyboard.waiting(), 0u);
    EXPECT_EQ(shownRow(rig, 3), " Viimeksi generoitu tiedosto: X");
  }
}

TEST(MainFlow, InputEndingInTheDialogueReachesTheFailureHandler) {
  TestHost rig;
  addWordLists(rig);
  // No Enter follows, so the input runs out while the name is still being read.
  rig.keyboard.type("out.txt");
  generator::MainFlow flow(rig.host);
  EXPECT_EQ(flow.run(), 1);
  EXPECT_NE(rig.streams.diagnostics().find("Input past end of file (error 62)"), std::string::npos);
}

TEST(MainFlow, DisplayWithoutFiftyRowsShowsOnlyTheFailureMessage) {
  platform::DisplayState startup;
  // The failure message starts on the row after the cursor's, which is why row 2 stays empty and
  // the text begins in row 3.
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
  EXPECT_EQ(shownRow(rig, 5),
            " Asenna ohjelma uudelleen tai tarkasta KAMAT hakemiston tiedostot !");
  EXPECT_EQ(rig.display.attributeAt(3, 2), 0x0F);
  // No file was involved, so no file name stands between the program's name and the message,
  // unlike the bad file name above.
  EXPECT_EQ(rig.streams.diagnostics(), "quillborrow: Illegal function call (error 5)\n");
}

}  // namespace
