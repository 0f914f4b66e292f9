/*
 * Drives the line editor through scripted key bursts and checks both what it returns and what the
 * screen showed on the way. A test queues its bursts first, then runs a body; each time the editor
 * waits with no key left, a display hook records the screen and feeds in the next burst. The
 * record is taken before the burst arrives, so waits[0] is the screen before the first key and
 * waits[n] is the screen after the nth burst. Tests of the key poll press keys straight into the
 * keyboard instead, and the last group replaces the keyboard with bytes on redirected standard
 * input.
 */
#include "console/line_input.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/pc_keys.h"
#include "runtime/message_table.h"
#include "support/printers.h"
#include "support/raised_error.h"
#include "support/screen_rig.h"
#include "support/test_host.h"

namespace error = runtime::error;

namespace {

using console::EntryRequest;
using console::EntryValue;
using console::ItemKind;
using console::LineInput;
using platform::CursorShape;
using platform::KeyPress;
using testing_support::trimRight;

using namespace platform::keys;

// 38 characters, so the first typed character lands in column 39 and 42 characters fit beside the
// prompt; the 43rd goes to the next row. Several expected rows and columns below depend on this
// length.
const std::string kNamePrompt = "Tiedosto, johon lauseet tallennetaan: ";
// 28 characters, so an answer starts in column 29.
const std::string kCountPrompt = "Lauseita generoidaan (kpl): ";

// Keys for one burst of typing: text becomes one key per byte.
using KeyPart = std::variant<std::string_view, KeyPress>;
// Flattens text and special keys into one sequence, in the order given. The text is copied byte by
// byte, so a string view passed in has to last only until the call returns.
std::vector<KeyPress> keys(std::initializer_list<KeyPart> parts) {
  std::vector<KeyPress> presses;
  for (const KeyPart& part : parts) {
    if (const auto* text = std::get_if<std::string_view>(&part)) {
      // The cast keeps bytes above 127 as they are: \x84 becomes 132 and not a negative number.
      for (char c : *text) presses.push_back({static_cast<std::uint8_t>(c), 0});
    } else {
      presses.push_back(std::get<KeyPress>(part));
    }
  }
  return presses;
}

// What the screen showed while the editor waited for a key.
struct Wait {
  // Indexed from 0, so rows[0] is screen row 1 and rows[24] the bottom row; Console::row() counts
  // from 1 instead.
  std::vector<std::string> rows;  // rows 1 to 25, trailing blanks removed
  int cursorRow = 0;
  int cursorColumn = 0;
  CursorShape shape = CursorShape::hidden;
  int bells = 0;
};

// A text screen of 80 x 25 and the line input on it. Keys are typed in bursts: each time the
// editor waits with the type-ahead empty, the screen is recorded and the next burst arrives.
struct Console : testing_support::ScreenRig {
  // The two flags tell whether standard input and standard output are the console; clearing one
  // stands for redirection of that stream.
  explicit Console(bool inputIsConsole = true, bool outputIsConsole = true)
      : ScreenRig(platform::DisplayClass::vga, inputIsConsole, outputIsConsole) {
    screen.clear();
    // The hook holds the address of this object, so a Console must stay where it was built and
    // must not be copied or moved.
    rig.display.onPresent = [this](const platform::MemoryDisplay& d) {
      // A hidden cursor means that the editor is not waiting, and keys still queued mean that the
      // current burst is not used up. Skipping both keeps one record per burst; an extra one would
      // shift every index that the tests use.
      if (d.cursorShape() == CursorShape::hidden || rig.keyboard.waiting() != 0) return;
      Wait wait;
      for (int r = 1; r <= d.rows(); ++r) wait.rows.push_back(trimRight(d.rowText(r)));
      wait.cursorRow = d.cursorRow();
      wait.cursorColumn = d.cursorColumn();
      wait.shape = d.cursorShape();
      wait.bells = d.bells();
      waits.push_back(wait);
      // Once the bursts are used up no more keys arrive, so the last burst has to hold a key that
      // ends the line or the program.
      if (next < bursts.size()) {
        for (const KeyPress key : bursts[next]) rig.keyboard.press(key);
        ++next;
      }
    };
  }

  // Only queues the burst; the hook delivers it during a run. Queue all bursts before calling
  // run(), entry(), name() or count(), which do not return until the body has ended.
  void type(std::vector<KeyPress> burst) { bursts.push_back(std::move(burst)); }

  // Runs `body` as the program would; returns the exit code. A run-time error that reaches
  // the handler is recorded in `failure`.
  int run(const std::function<void()>& body) {
    const testing_support::Trapped trapped = testing_support::runTrapped(trap, body);
    // Stored only when nonzero, so failure stays 0 after a clean run and after a stop that raises
    // no run-time error.
    if (trapped.error != 0) failure = trapped.error;
    return trapped.exitCode;
  }

  std::vector<EntryValue> entry(const EntryRequest& request) {
    std::vector<EntryValue> values;
    run([&] { values = input.readEntry(request); });
    return values;
  }
  std::string name() {
    // The first flag suppresses the question mark behind the prompt, the second keeps the cursor
    // on the line after Enter.
    const auto values = entry({kNamePrompt, true, false, {ItemKind::string}});
    return values.empty() ? "<none>" : std::get<std::string>(values.at(0));
  }
  float count() {
    const auto values = entry({kCountPrompt, true, false, {ItemKind::numeric}});
    return values.empty() ? -1.0f : std::get<float>(values.at(0));
  }

  // Row r as the display shows it, without its trailing blanks.
  std::string row(int r) const { return trimRight(rig.display.rowText(r)); }

  // Built from host, screen and trap of the base class, which C++ constructs before the members
  // declared here.
  LineInput input{rig.host, screen, trap};
  std::vector<std::vector<KeyPress>> bursts;
  // Index of the burst that the next recorded wait will deliver.
  std::size_t next = 0;
  std::vector<Wait> waits;
  int failure = 0;
};

// Runs each case on a fresh console with the keys in one burst and Enter in a second, so that
// waits[1] shows the edited line before Enter moves the cursor away.
TEST(LineInput, EditingShowsTheLineAndTheCursor) {
  struct Case {
    const char* name;
    std::vector<KeyPress> keys;
    std::string line;
    // Index into the line, counted from 0; it equals the line's length when the cursor stands
    // behind the last character.
    std::size_t cursor;
    bool insert;
    std::string row;  // the screen row while the editor waited after the keys
  };
  // In the first backspace case two Lefts take the cursor from 4 to 2, Backspace removes "b" and
  // the cursor ends at 1. In the tab case the cursor goes from 3 to 8, so "x" is stored at index 8
  // behind five blanks. Blanks added by Right count in the line but not in the row, whose trailing
  // blanks are trimmed.
  const Case cases[] = {
      {"typing", keys({"abc"}), "abc", 3, false, "> abc"},
      {"backspace blanks the freed cell", keys({"abcd", kLeft, kLeft, kBackspace}), "acd", 1, false,
       "> acd"},
      {"del", keys({"abcd", kHome, kDel}), "bcd", 0, false, "> bcd"},
      {"backspace at index 0", keys({"abc", kHome, kBackspace}), "bc", 0, false, "> bc"},
      {"ctrl-end", keys({"abcdef", kHome, kRight, kRight, kCtrlEnd}), "ab", 2, false, "> ab"},
      {"esc", keys({"abc", kEsc}), "", 0, false, ">"},
      {"insert", keys({"abcd", kHome, kIns, "xy"}), "xyabcd", 2, true, "> xyabcd"},
      {"overwrite", keys({"abcd", kHome, kRight, "xy"}), "axyd", 3, false, "> axyd"},
      {"right at the end", keys({"ab", kRight, kRight}), "ab  ", 4, false, "> ab"},
      {"tab", keys({"abc", kTab, "x"}), "abc     x", 9, false, "> abc     x"},
      {"word left", keys({"one two", kCtrlLeft}), "one two", 4, false, "> one two"},
      {"end", keys({"one two", kHome, kEnd}), "one two", 7, false, "> one two"},
      {"beeping key", keys({"ab", kUp}), "ab", 2, false, "> ab"},
      {"function key", keys({"ab", kF1}), "ab", 2, false, "> ab"},
      {"253 is not typed",
       keys({"a\xfd"
             "b"}),
       "ab", 2, false, "> ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Console con;
    con.type(c.keys);
    con.type({kEnter});
    std::string line;
    con.run([&] {
      con.screen.printItem("> ");
      line = con.input.editLine();
    });
    EXPECT_EQ(line, c.line);
    ASSERT_EQ(con.waits.size(), 2u);
    const Wait& wait = con.waits[1];
    EXPECT_EQ(wait.rows[0], c.row);
    EXPECT_EQ(wait.cursorRow, 1);
    // The two characters of "> " put index 0 in column 3.
    EXPECT_EQ(wait.cursorColumn, static_cast<int>(3 + c.cursor));
    EXPECT_EQ(wait.shape, c.insert ? CursorShape::lowerHalf : CursorShape::underline);
    // Outside the editor the cursor is hidden.
    EXPECT_EQ(con.screen.cells().cursorShape, CursorShape::hidden);
  }
}

// Fills the line to its limit of 255 characters, then types one more, which must change nothing
// but the bell count, then checks that Backspace still works on the full line.
TEST(LineInput, TwoHundredFiftyFiveCharactersThenABeep) {
  Console con;
  const std::string full(255, 'n');
  con.type(keys({std::string_view(full)}));
  con.type(keys({"x"}));
  con.type({kBackspace});
  con.type({kEnter});
  EXPECT_EQ(con.name(), std::string(254, 'n'));
  ASSERT_EQ(con.waits.size(), 4u);
  EXPECT_EQ(con.waits[1].bells, 0);
  EXPECT_EQ(con.waits[2].bells, 1);                              // the 256th character
  // Three full rows take 240 of the 293 columns, which leaves 53 on row 4 and the cursor in column
  // 54.
  EXPECT_EQ(con.waits[2].rows[3], std::string(293 - 240, 'n'));  // 38 + 255 = 293 columns
  EXPECT_EQ(con.waits[2].cursorRow, 4);
  EXPECT_EQ(con.waits[2].cursorColumn, 293 - 240 + 1);
  EXPECT_EQ(con.waits[3].rows[3], std::string(292 - 240, 'n'));
  EXPECT_EQ(con.waits[3].cursorColumn, 292 - 240 + 1);
}

// The 43rd character is the one that wraps. The two Lefts come in separate bursts so that the
// cursor is recorded on both sides of the row boundary.
TEST(LineInput, ANameWrapsAndLeftArrowGoesBackOverTheRowBoundary) {
  Console con;
  const std::string name(43, 'w');  // 38 + 43 = 81 columns
  con.type(keys({std::string_view(name)}));
  con.type({kLeft});
  con.type({kLeft});
  con.type({kHome, kDel});
  con.type({kEnter});
  EXPECT_EQ(con.name(), std::string(42, 'w'));
  ASSERT_EQ(con.waits.size(), 5u);
  EXPECT_EQ(con.waits[1].rows[0], kNamePrompt + std::string(42, 'w'));
  EXPECT_EQ(con.waits[1].rows[1], "w");
  EXPECT_EQ(con.waits[1].cursorRow, 2);
  EXPECT_EQ(con.waits[1].cursorColumn, 2);
  EXPECT_EQ(con.waits[2].cursorRow, 2);
  EXPECT_EQ(con.waits[2].cursorColumn, 1);
  EXPECT_EQ(con.waits[3].cursorRow, 1);
  // From column 1 of row 2, Left goes to the last column of the row above.
  EXPECT_EQ(con.waits[3].cursorColumn, 80);
  // Deleting the first character pulls the last one back onto the prompt's row.
  EXPECT_EQ(con.waits[4].rows[0], kNamePrompt + std::string(42, 'w'));
  // The freed cell on the second row must be blanked, or the old "w" would stay visible beside a
  // correct line.
  EXPECT_EQ(con.waits[4].rows[1], "");
  EXPECT_EQ(con.waits[4].cursorColumn, 39);
  // Enter ends the line from the row the cursor stood on.
  EXPECT_EQ(con.screen.cursorRow(), 2);
}

TEST(LineInput, TypingPastTheBottomOfTheTextAreaScrolls) {
  Console con;
  // The temporary string lives to the end of this statement, and keys() has copied its bytes by
  // then.
  con.type(keys({std::string_view(std::string(45, 's'))}));
  // After 45 characters the cursor is in column 4 of row 24. Three Lefts reach column 1 and the
  // fourth crosses to column 80 of row 23, the row to which the prompt has scrolled.
  con.type({kLeft, kLeft, kLeft, kLeft});
  con.type({kEnter});
  std::string line;
  con.run([&] {
    for (int i = 0; i < 23; ++i) con.screen.endLine();  // to row 24, the last of the text area
    con.screen.printItem("top");
    con.screen.endLine();  // scrolls: "top" on row 23
    for (char c : kNamePrompt) con.screen.writeChar(static_cast<std::uint8_t>(c));
    line = con.input.editLine();
  });
  EXPECT_EQ(line, std::string(45, 's'));
  ASSERT_EQ(con.waits.size(), 3u);
  // "top" stood on row 23 when editing began; the wrap past row 24 scrolls once more and lifts it
  // to row 22. The editor has to move its own idea of where the line starts by the same amount.
  EXPECT_EQ(con.waits[1].rows[21], "top");
  EXPECT_EQ(con.waits[1].rows[22], kNamePrompt + std::string(42, 's'));
  EXPECT_EQ(con.waits[1].rows[23], "sss");
  EXPECT_EQ(con.waits[1].rows[24], "");  // the bottom row never scrolls
  EXPECT_EQ(con.waits[1].cursorRow, 24);
  EXPECT_EQ(con.waits[2].cursorRow, 23);
  EXPECT_EQ(con.waits[2].cursorColumn, 80);
}

// An 80-column prompt fills row 1 exactly, so index 0 of the line belongs in column 1 of row 2.
// The third Left has no character left to cross.
TEST(LineInput, APromptEndingInTheLastColumnStartsTheLineBelow) {
  Console con;
  con.type(keys({"ab", kLeft, kLeft, kLeft}));
  con.type({kEnter});
  con.entry({std::string(80, 'p'), true, false, {ItemKind::string}});
  ASSERT_EQ(con.waits.size(), 2u);
  EXPECT_EQ(con.waits[1].rows[1], "ab");
  EXPECT_EQ(con.waits[1].cursorRow, 2);
  EXPECT_EQ(con.waits[1].cursorColumn, 1);  // Left stops at the start of the line
}

TEST(LineInput, AQuestionMarkFollowsThePromptUnlessAskedNot) {
  Console con;
  con.type(keys({"x", kEnter}));
  const auto values = con.entry({"Name", false, false, {ItemKind::string}});
  EXPECT_EQ(con.row(1), "Name? x");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(std::get<std::string>(values[0]), "x");
  EXPECT_EQ(con.screen.cursorRow(), 2);
}

TEST(LineInput, StayOnLineKeepsTheCursorBehindTheAnswer) {
  Console con;
  con.type(keys({"x", kEnter}));
  con.entry({"Name: ", true, true, {ItemKind::string}});
  EXPECT_EQ(con.screen.cursorRow(), 1);
  // Six columns of prompt and one of answer leave the cursor in column 8.
  EXPECT_EQ(con.screen.cursorColumn(), 8);
}

// A refusal leaves the rejected answer on the screen, then an empty row, the message and a fresh
// prompt, so the second attempt starts three rows further down.
TEST(LineInput, ATrailingLetterIsRefusedWithRedoFromStart) {
  Console con;
  con.type(keys({"12x", kEnter}));
  con.type(keys({"7", kEnter}));
  EXPECT_EQ(con.count(), 7.0f);
  ASSERT_EQ(con.waits.size(), 2u);
  const Wait& again = con.waits[1];
  EXPECT_EQ(again.rows[0], kCountPrompt + "12x");
  EXPECT_EQ(again.rows[1], "");
  EXPECT_EQ(again.rows[2], "Redo from start");
  EXPECT_EQ(again.rows[3], trimRight(kCountPrompt));
  EXPECT_EQ(again.cursorRow, 4);
  EXPECT_EQ(again.cursorColumn, static_cast<int>(kCountPrompt.size()) + 1);
  EXPECT_EQ(con.row(4), kCountPrompt + "7");
  // The refusal is settled inside readEntry and does not reach the run-time error handler.
  EXPECT_EQ(con.failure, 0);
}

// 1E39 is beyond the largest single, about 3.4E38, and the % suffix demands a whole number. The
// error text takes a row of its own above the message, so each of these refusals moves the prompt
// down four rows instead of three.
TEST(LineInput, AConversionErrorShowsItsTextBeforeRedoFromStart) {
  Console con;
  con.type(keys({"1E39", kEnter}));
  con.type(keys({"1.5%", kEnter}));
  con.type(keys({"2.5", kEnter}));
  EXPECT_EQ(con.count(), 2.5f);
  EXPECT_EQ(con.row(1), kCountPrompt + "1E39");
  EXPECT_EQ(con.row(2), "");
  EXPECT_EQ(con.row(3), "Overflow");
  EXPECT_EQ(con.row(4), "Redo from start");
  EXPECT_EQ(con.row(5), kCountPrompt + "1.5%");
  EXPECT_EQ(con.row(6), "");
  EXPECT_EQ(con.row(7), "Type mismatch");
  EXPECT_EQ(con.row(8), "Redo from start");
  EXPECT_EQ(con.row(9), kCountPrompt + "2.5");
  EXPECT_EQ(con.failure, 0);
}

// An unquoted string loses its outer blanks and ends at a comma, while quotes keep both blanks and
// commas. In a number, blanks between digits are skipped, and an empty line counts as 0.
TEST(LineInput, ItemRulesDecideWhatALineMeans) {
  struct Case {
    const char* typed;
    ItemKind kind;
    bool accepted;
    // Compared only for accepted lines; refused cases leave it at its default.
    EntryValue value;
  };
  const Case cases[] = {
      {"  abc  ", ItemKind::string, true, std::string("abc")},
      {"\"a,b\"", ItemKind::string, true, std::string("a,b")},
      {"\" a \"", ItemKind::string, true, std::string(" a ")},
      {"a,b", ItemKind::string, false, {}},
      {"\"ab\"cd", ItemKind::string, false, {}},
      {"", ItemKind::string, true, std::string()},
      {"k\x84ytit.txt", ItemKind::string, true, std::string("k\x84ytit.txt")},
      {"", ItemKind::numeric, true, 0.0f},
      {" 10 ", ItemKind::numeric, true, 10.0f},
      {"1 000", ItemKind::numeric, true, 1000.0f},
      {"1,2", ItemKind::numeric, false, {}},
      {"1.2.3", ItemKind::numeric, false, {}},
      {"&H1F", ItemKind::numeric, true, 31.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Console con;
    con.type(keys({c.typed, kEnter}));
    con.type(keys({"9", kEnter}));  // the answer after a refusal
    const auto values = con.entry({"? ", true, false, {c.kind}});
    ASSERT_EQ(values.size(), 1u);
    // Checks both directions: a refused line must show the message and an accepted one must not.
    EXPECT_EQ(con.row(3) == "Redo from start", !c.accepted);
    if (c.accepted) {
      // Comparing variants also compares which type is held, so an empty string would not pass for
      // the number 0.
      EXPECT_EQ(values[0], c.value);
    } else if (c.kind == ItemKind::string) {
      EXPECT_EQ(values[0], EntryValue(std::string("9")));
    } else {
      EXPECT_EQ(values[0], EntryValue(9.0f));
    }
  }
}

// The line must supply exactly the requested items. "abc 5" is refused because without a comma the
// whole text is the first string and the number is missing; "abc,5," is refused for the comma
// behind the last item.
TEST(LineInput, SeveralItemsAreSeparatedByCommas) {
  struct Case {
    const char* typed;
    bool accepted;
  };
  const Case cases[] = {{"abc, 5", true}, {"\"x,y\",5", true}, {"abc", false},
                        {"abc 5", false}, {"abc,5,", false},   {"abc,5 x", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Console con;
    con.type(keys({c.typed, kEnter}));
    con.type(keys({"q,1", kEnter}));
    const auto values = con.entry({"", true, false, {ItemKind::string, ItemKind::numeric}});
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(con.row(3) == "Redo from start", !c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(values[0], EntryValue(std::string("q")));
      EXPECT_EQ(values[1], EntryValue(1.0f));
    }
  }
}

TEST(LineInput, ARequestWithoutItemsIsAProgrammingError) {
  Console con;
  // Called directly and not through run(), so the exception goes straight to the assertion.
  EXPECT_THROW(con.input.readEntry({"x", true, false, {}}), std::invalid_argument);
}

TEST(LineInput, EscClearsTheTypedText) {
  Console con;
  con.type(keys({"some text", kEsc}));
  con.type({kEnter});
  EXPECT_EQ(con.name(), "");
  ASSERT_EQ(con.waits.size(), 2u);
  EXPECT_EQ(con.waits[1].rows[0], trimRight(kNamePrompt));
  EXPECT_EQ(con.waits[1].cursorRow, 1);
  EXPECT_EQ(con.waits[1].cursorColumn, static_cast<int>(kNamePrompt.size()) + 1);
}

// The break text is written from the cursor on, over what is there. With the cursor at index 1 of
// "abcdefghij" its seven characters cover "b" to "h" and leave "ij" visible.
TEST(LineInput, CtrlCStopsTheProgramWithBreakAtTheCursor) {
  struct Case {
    const char* name;
    std::vector<KeyPress> keys;
    std::string row;
  };
  const Case cases[] = {
      {"at the end", keys({"abc", kCtrlC}), "> abc*Break*"},
      {"over the text", keys({"abcdefghij", kHome, kRight, kCtrlC}), "> a*Break*ij"},
      {"Ctrl-Break", keys({"abc", kCtrlBreak}), "> abc*Break*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Console con;
    std::vector<KeyPress> typed = c.keys;
    for (const KeyPress key : keys({"zz"})) typed.push_back(key);  // discarded by the stop
    con.type(typed);
    // Set only behind editLine, so it stays false when the stop leaves the body early.
    bool returned = false;
    const int code = con.run([&] {
      con.screen.printItem("> ");
      con.input.editLine();
      returned = true;
    });
    EXPECT_FALSE(returned);
    EXPECT_EQ(code, runtime::exitcode::breakStop);
    EXPECT_EQ(con.failure, 0);  // the failure handler is not called
    EXPECT_EQ(con.row(1), c.row);
    EXPECT_EQ(con.row(2), "Hit any key to return to system");
  }
}

TEST(LineInput, AStopRequestWhileWaitingEndsTheProgram) {
  Console con;
  // Without the hook there are no bursts and no records; the keys go straight into the keyboard.
  // They hold no Enter, so the request made before the run is what ends editLine.
  con.rig.display.onPresent = nullptr;
  con.rig.keyboard.type("ab");
  con.rig.interrupts.request(15);
  const int code = con.run([&] { con.input.editLine(); });
  EXPECT_EQ(code, runtime::exitcode::signalBase + 15);
  EXPECT_EQ(con.failure, 0);
}

// The key toggles the labels: the first press shows them, the second removes them, and the third
// shows them again just before Enter.
TEST(LineInput, ControlTShowsTheKeyLabelsOnTheBottomRow) {
  Console con;
  con.type(keys({"ab", kCtrlT}));
  con.type({kCtrlT});
  con.type({kCtrlT, kEnter});
  con.name();
  ASSERT_EQ(con.waits.size(), 3u);
  // Ten labels share 80 columns, so each starts eight columns after the one before and "10" starts
  // in column 73.
  EXPECT_EQ(con.waits[1].rows[24],
            "1       2       3       4       5       6       7       8       9       10");
  EXPECT_EQ(con.waits[1].cursorRow, 1);  // the cursor stays in the line
  EXPECT_EQ(con.waits[1].cursorColumn, static_cast<int>(kNamePrompt.size()) + 3);
  EXPECT_EQ(con.waits[2].rows[24], "");
  // The setting outlives the program's end, which clears the row but does not switch the labels
  // off.
  EXPECT_TRUE(con.input.keyLabelsShown());
  // The end of the program (at the end of the run) took the key labels off the bottom row.
  EXPECT_EQ(con.row(25), "");
}

// The poll does not wait: it returns an empty string when no key is there, one byte for a
// character key, and a NUL followed by the scan code for an extended key.
TEST(LineInput, KeyPollTranslatesKeys) {
  struct Case {
    const char* name;
    std::vector<KeyPress> keys;
    std::string result;
    std::size_t left;  // keys still waiting afterwards
  };
  // The explicit length of 2 is needed because a NUL would end a plain C string. An enhanced key,
  // which has 0xE0 in place of 0, gives the same result as the plain one: scan code 72 becomes NUL
  // and "H". Ignored keys are still taken out of the queue.
  const Case cases[] = {
      {"no key", {}, "", 0},
      {"a letter", keys({"ab"}), "a", 1},
      {"Esc", {kEsc}, "\x1b", 0},
      {"Enter", {kEnter}, "\r", 0},
      {"Backspace", {kBackspace}, "\b", 0},
      {"Ctrl-C is an ordinary key here", {kCtrlC}, "\x03", 0},
      {"F1", {kF1}, std::string("\0;", 2), 0},
      {"Left arrow", {kLeft}, std::string("\0K", 2), 0},
      {"Del", {kDel}, std::string("\0S", 2), 0},
      {"enhanced Up", {KeyPress{0xE0, 72}}, std::string("\0H", 2), 0},
      {"Alt-minus", {KeyPress{0, 130}}, std::string("\0\x82", 2), 0},
      {"Ctrl-End", {KeyPress{0, 117}}, std::string("\0u", 2), 0},
      {"Shift-Tab", {KeyPress{0, 15}}, std::string("\0\x0f", 2), 0},
      {"Ctrl-F12", {KeyPress{0, 138}}, std::string("\0\x8a", 2), 0},
      {"Ctrl-Break is ignored", {kCtrlBreak}, "", 0},
      {"Ctrl-Up is ignored", {KeyPress{0, 141}}, "", 0},
      {"Alt-Left is ignored", {KeyPress{0, 155}}, "", 0},
      {"Alt-Backspace is ignored", {KeyPress{0, 14}}, "", 0},
      {"253 is ignored", {KeyPress{253, 0}}, "", 0},
      {"an ignored key lets the next through", {kCtrlBreak, KeyPress{0, 141}, kEsc}, "\x1b", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Console con;
    for (const KeyPress key : c.keys) con.rig.keyboard.press(key);
    // A start value that no case expects, so an empty result proves that pollKey returned one.
    std::string result = "<none>";
    con.run([&] { result = con.input.pollKey(); });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(con.rig.keyboard.waiting(), c.left);
    EXPECT_EQ(con.row(1), "");  // nothing echoed
  }
}

TEST(LineInput, CompareTextOrdersByUnsignedBytesThenLength) {
  struct Case {
    std::string_view a, b;
    int sign;
  };
  // \x84 is 132 and sorts behind "z", which is 122; compared as signed characters it would be
  // negative and sort in front.
  const Case cases[] = {
      {"", "", 0},
      {"abc", "abc", 0},
      {"", "a", -1},
      {"a", "", 1},
      {"ab", "abc", -1},
      {"abc", "abd", -1},
      {"b", "abc", 1},
      {"\x84", "z", 1},                    // unsigned bytes
      {std::string_view("\0", 1), "", 1},  // a NUL byte is a character, not an end
  };
  for (const Case& c : cases) {
    // PrintToString writes NUL and high bytes as escapes, which keeps the failure message
    // readable.
    SCOPED_TRACE(testing::Message()
                 << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b));
    const int result = LineInput::compareText(c.a, c.b);
    // Reduces the result to -1, 0 or 1, because only the sign matters: 5 gives 1 - 0 and -5 gives
    // 0 - 1.
    EXPECT_EQ((result > 0) - (result < 0), c.sign);
  }
}

// Redirected standard input: bytes act as keys.
struct Piped : Console {
  // A NUL inside the input needs a string or view with an explicit length, since a plain literal
  // would be cut off there.
  explicit Piped(std::string_view bytes, bool outputIsConsole = true)
      : Console(false, outputIsConsole) {
    rig.streams.setInput(bytes);
  }
};

TEST(LineInput, PipedAnswersEndWithLineFeedOrCarriageReturn) {
  struct Case {
    const char* name;
    const char* input;
    std::string key;  // what the key poll gets afterwards
  };
  // In the CR LF case the CR ends the answer and the LF stays behind. The next readEntry skips it,
  // or the count would be read from an empty line as 0, but a key poll returns it.
  const Case cases[] = {
      {"LF", "out.txt\n10\n\n", "\n"},
      {"CR LF", "out.txt\r\n10\r\n", "\n"},
      {"CR", "out.txt\r10\rq", "q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Piped con(c.input);
    std::string name;
    float count = -1;
    std::string key;
    // All three reads share one run, so that each starts with what the one before left in the
    // stream.
    const int code = con.run([&] {
      name = std::get<std::string>(
          con.input.readEntry({kNamePrompt, true, false, {ItemKind::string}})[0]);
      count =
          std::get<float>(con.input.readEntry({kCountPrompt, true, false, {ItemKind::numeric}})[0]);
      key = con.input.pollKey();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(name, "out.txt");
    EXPECT_EQ(count, 10.0f);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(con.row(1), kNamePrompt + "out.txt");
    EXPECT_EQ(con.row(2), kCountPrompt + "10");
  }
}

TEST(LineInput, PipedBytesAreEditingKeys) {
  // Backspace makes "abc" into "ab", "x" is added, and Esc clears the line. Byte 2 then takes the
  // cursor back to the start of "def", where "Z" overwrites "d". The literal is split because
  // "def" would otherwise be read as more hex digits of \x1b.
  Piped con(
      "abc\x08x\x1b"
      "def\x02Z\r");
  std::string line;
  con.run([&] { line = con.input.editLine(); });
  EXPECT_EQ(line, "Zef");
}

// A line cut off by the end of the input is an error, and the "abc" typed so far is not returned
// as an answer.
TEST(LineInput, PipedInputEndingBeforeEnterRaises62) {
  Piped con("abc");
  bool returned = false;
  con.run([&] {
    con.input.editLine();
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_EQ(con.failure, error::inputPastEnd);
}

// Unlike the line editor, the key poll treats the end of the input as a normal end of the program,
// with exit code 0 and no error.
TEST(LineInput, KeyPollAtTheEndOfPipedInputEndsTheProgram) {
  Piped con("");
  bool returned = false;
  const int code = con.run([&] {
    con.input.pollKey();
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(con.failure, 0);
  EXPECT_EQ(con.rig.streams.output(), "");  // no message
}

// Redirected bytes come through unfiltered: CR LF stays two keys, NUL arrives as a single byte
// with no scan code behind it, and 253, which is ignored from the keyboard, is returned.
TEST(LineInput, KeyPollReturnsEveryPipedByte) {
  Piped con(std::string("\r\n\0\xfd", 4));
  std::vector<std::string> polled;
  con.run([&] {
    for (int i = 0; i < 4; ++i) polled.push_back(con.input.pollKey());
  });
  EXPECT_EQ(polled, (std::vector<std::string>{"\r", "\n", std::string(1, '\0'), "\xfd"}));
}

TEST(LineInput, RedirectedOutputGetsTheEcho) {
  Piped con("a,b\n\"a,b\"\n", false);
  std::string name;
  con.run([&] {
    name =
        std::get<std::string>(con.input.readEntry({"Name: ", true, false, {ItemKind::string}})[0]);
  });
  EXPECT_EQ(name, "a,b");
  con.rig.streams.flush();
  // The comma makes the first answer two items, so it is refused. The output repeats the screen
  // layout, empty row included, with CR LF behind each row, and the echo of the second answer
  // keeps the quotes that the returned value lacks.
  EXPECT_EQ(con.rig.streams.output(), "Name: a,b\r\n\r\nRedo from start\r\nName: \"a,b\"\r\n");
}

}  // namespace
