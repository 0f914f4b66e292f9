/*
 * Drives runtime::ErrorTrap through whole runs against a scripted host and checks the exit code,
 * the order of the registered routines and the two texts a failure leaves. Routines and the
 * console are attached before run(), while handlers are set inside the body. A raised error leaves
 * the body, goes through the abandon list and reaches the handler or, failing that, the fatal
 * report; the end list and then the exit list close the run. Screen text is read from the
 * recording console and the "quillborrow:" lines from the host's streams, so a test can tell a
 * handled error from a fatal one.
 */
#include "runtime/error_trap.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/message_table.h"
#include "support/test_host.h"

namespace error = runtime::error;

namespace {

using testing_support::TestHost;

// Console output recorded as written.
struct RecordingConsole : runtime::ConsoleOutput {
  std::string written;
  void writeConsole(std::string_view bytes) override { written += bytes; }
};

// Shares its name with the class under test, so tests that build a second trap spell out
// runtime::ErrorTrap.
struct ErrorTrap : ::testing::Test {
  // Must stay above the trap: members are initialised in the order they are declared, and the
  // trap's initialiser uses this host.
  TestHost rig;
  runtime::ErrorTrap trap{rig.host};
  RecordingConsole console;
  std::vector<std::string> log;
  ErrorTrap() { trap.setConsole(&console); }
};

// The handler finishes with endProgram(), the same call that gives 0 after a clean body, yet the
// result is the failure code: the earlier error decides it.
TEST_F(ErrorTrap, HandlerRunsInPlaceOfTheBodyAndTheRunFails) {
  trap.onEnd([&] { log.push_back("end"); });
  trap.onExit([&] { log.push_back("exit"); });
  trap.onAbandon([&] { log.push_back("abandon"); });
  const int code = trap.run([&] {
    trap.setHandler([&] {
      log.push_back("handler " + std::to_string(trap.currentErrorCode()));
      trap.endProgram();
    });
    log.push_back("body");
    trap.raiseError(error::fileNotFound, "KAMAT\\TEKEE.DAT");
    log.push_back("after raise");  // never runs
  });
  EXPECT_EQ(code, runtime::exitcode::failure);
  // The abandon routine comes before the handler, and the end and exit routines run only once the
  // handler has called endProgram().
  EXPECT_EQ(log, (std::vector<std::string>{"body", "abandon", "handler 53", "end", "exit"}));
  EXPECT_EQ(console.written, "");  // the handler's end writes no message of its own
  EXPECT_EQ(rig.streams.diagnostics(),
            "quillborrow: KAMAT\\TEKEE.DAT: File not found (error 53)\n");
}

// The diagnostic speaks the host's terms first: what failed, the host's words for why, then the
// run-time's text and number; each part is left out where there is none.
TEST_F(ErrorTrap, TheDiagnosticLineHasTheSubjectAndTheHostReasonFirst) {
  struct Case {
    int number;
    std::string_view subject;
    std::string_view reason;
    std::string line;
  };
  // The rows take each combination of parts: subject and reason, subject alone, reason alone,
  // neither. With a reason the run-time's text moves into the brackets beside the number, as in
  // "(Disk full, error 61)"; without one it stands outside and only the number is bracketed.
  const Case cases[] = {
      {error::pathNotFound, "kamat/kuka.dat", "No such file or directory",
       "quillborrow: kamat/kuka.dat: No such file or directory (Path not found, error 76)\n"},
      {error::inputPastEnd, "kamat/missa.dat", "",
       "quillborrow: kamat/missa.dat: Input past end of file (error 62)\n"},
      {error::diskFull, "", "File too large",
       "quillborrow: File too large (Disk full, error 61)\n"},
      {error::illegalFunctionCall, "", "", "quillborrow: Illegal function call (error 5)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    // A new host and trap for each row, because diagnostics add up on a host and the comparison is
    // with the whole text.
    TestHost host;
    runtime::ErrorTrap local(host.host);
    local.run([&] {
      local.setHandler([&] { local.endProgram(); });
      local.raiseError(c.number, c.subject, c.reason);
    });
    EXPECT_EQ(host.streams.diagnostics(), c.line);
  }
}

// Screen text that standard output could not take is a failure of the run whatever else
// happened: one more line, and exit code 1 where the run would have ended with 0. An exit code
// of its own (a stop, the break key) is kept.
TEST_F(ErrorTrap, StandardOutputThatLostTextFailsTheRun) {
  struct Case {
    const char* what;
    std::function<void(runtime::ErrorTrap&, TestHost&)> body;
    int code;
    std::string diagnostics;
  };
  const std::string lost = "quillborrow: standard output: No space left on device\n";
  // The loss turns only a 0 into 1: the handled error is 1 already, the stop request keeps 128 +
  // 15 = 143 and the break key keeps 130. The line about the loss comes after the error's own.
  const Case cases[] = {
      {"a normal end", [](runtime::ErrorTrap& t, TestHost&) { t.endProgram(); }, 1, lost},
      {"a failure",
       [](runtime::ErrorTrap& t, TestHost&) {
         t.setHandler([&t] { t.endProgram(); });
         t.raiseError(error::fileNotFound, "kamat/kuka.dat");
       },
       1, "quillborrow: kamat/kuka.dat: File not found (error 53)\n" + lost},
      {"a stop request",
       [](runtime::ErrorTrap& t, TestHost& h) {
         h.interrupts.request(15);
         t.checkStop();
       },
       143, lost},
      {"the break key", [](runtime::ErrorTrap& t, TestHost&) { t.breakStop(); }, 130, lost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost host;
    runtime::ErrorTrap local(host.host);
    RecordingConsole out;
    local.setConsole(&out);
    host.streams.failOutput("No space left on device");
    EXPECT_EQ(local.run([&] { c.body(local, host); }), c.code);
    EXPECT_EQ(host.streams.diagnostics(), c.diagnostics);
  }
  // Without a loss, nothing is said.
  EXPECT_EQ(trap.run([&] { trap.endProgram(); }), 0);
  EXPECT_EQ(rig.streams.diagnostics(), "");
}

// The second error does not enter the handler again: it goes to the fatal report, and its code
// replaces that of the first.
TEST_F(ErrorTrap, ErrorInsideTheHandlerGivesTheFatalReport) {
  int handlerRuns = 0;
  // Segment and offset are printed as four hexadecimal digits each, so 1 and 0x15 appear as
  // 0001:0015 in the report.
  trap.setLocation(1, 0x15);
  const int code = trap.run([&] {
    trap.setHandler([&] {
      ++handlerRuns;
      trap.raiseError(error::diskFull);
    });
    trap.raiseError(error::fileNotFound);
  });
  EXPECT_EQ(code, runtime::exitcode::failure);
  EXPECT_EQ(handlerRuns, 1);
  EXPECT_EQ(console.written,
            "\r\nDisk full in line No line number in module QUILLBOR at address 0001:0015\r\n");
  EXPECT_EQ(trap.currentErrorCode(), error::diskFull);  // kept, so the console's key pause follows
}

TEST_F(ErrorTrap, ErrorWithoutHandlerOrOutOfRangeIsFatal) {
  struct Case {
    bool withHandler;
    int number;
    std::string text;
  };
  // The middle row has a handler and is still fatal, since 300 is out of range for one; 200 is
  // fatal because no handler is set. Both lack a text of their own and get the general one.
  const Case cases[] = {{false, error::illegalFunctionCall, "Illegal function call"},
                        {true, 300, "Unprintable error"},
                        {false, 200, "Unprintable error"}};
  for (const Case& c : cases) {
    TestHost host;
    runtime::ErrorTrap localTrap(host.host);
    RecordingConsole out;
    localTrap.setConsole(&out);
    bool handled = false;
    const int code = localTrap.run([&] {
      if (c.withHandler) localTrap.setHandler([&] { handled = true; });
      localTrap.raiseError(c.number);
    });
    SCOPED_TRACE(c.number);
    EXPECT_EQ(code, runtime::exitcode::failure);
    EXPECT_FALSE(handled);
    // Compares the line break (2), the text and " in " (4), and leaves out the location after it.
    // For "Unprintable error" that is 2 + 17 + 4 = 23 characters.
    EXPECT_EQ(out.written.substr(0, 2 + c.text.size() + 4), "\r\n" + c.text + " in ");
  }
}

// A raise inside an end routine neither calls that routine again nor stops the rest of the list.
// The handler is not asked either: the second error gets the fatal report on the console, and each
// error has its own diagnostic line.
TEST_F(ErrorTrap, ErrorDuringTerminationReportsAndGoesOnWithTheRemainingRoutines) {
  int closes = 0;
  trap.onEnd([&] {
    ++closes;
    trap.raiseError(error::diskFull);  // the buffered output does not fit on the disk
  });
  trap.onEnd([&] { log.push_back("second end routine"); });
  trap.onExit([&] { log.push_back("exit"); });
  const int code = trap.run([&] {
    trap.setHandler([&] { trap.endProgram(); });
    trap.raiseError(error::fileNotFound);
  });
  EXPECT_EQ(code, runtime::exitcode::failure);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"second end routine", "exit"}));
  EXPECT_EQ(console.written.substr(0, 13), "\r\nDisk full i");
  EXPECT_EQ(rig.streams.diagnostics(),
            "quillborrow: File not found (error 53)\nquillborrow: Disk full (error 61)\n");
}

// With pass-through on, raiseError() throws a RuntimeError to its caller and leaves the trap's
// state alone: no code is recorded, no abandon routine runs, and the body carries on to a normal
// end.
TEST_F(ErrorTrap, PassThroughTakesTheErrorAndNothingElseHappens) {
  int abandoned = 0;
  trap.onAbandon([&] { ++abandoned; });
  int caught = 0;
  const int code = trap.run([&] {
    trap.setHandler([&] { ADD_FAILURE() << "handler must not run"; });
    trap.setPassThrough(true);
    try {
      trap.raiseError(error::overflow);
    } catch (const runtime::RuntimeError& error) {
      caught = error.number();
    }
    trap.setPassThrough(false);
  });
  EXPECT_EQ(caught, error::overflow);
  EXPECT_EQ(abandoned, 0);
  EXPECT_EQ(trap.currentErrorCode(), 0);
  EXPECT_EQ(code, runtime::exitcode::normal);
}

// The handler sees the abandon routine's error, not the fileNotFound that started it. The routine
// raises on its first call only, so the second pass, for the handler's diskFull, can complete; the
// count of 2 shows that raising did not take it off the list.
TEST_F(ErrorTrap, AbandonRoutineThatRaisesPassesItsErrorOnAndStaysListed) {
  int abandons = 0;
  trap.onAbandon([&] {
    if (++abandons == 1)
      trap.raiseError(error::deviceIoError);  // writing out a device's pending byte failed
  });
  int handled = 0;
  trap.run([&] {
    trap.setHandler([&] {
      handled = trap.currentErrorCode();
      trap.raiseError(error::diskFull);  // fatal now: the abandon list still runs for it
    });
    trap.raiseError(error::fileNotFound);
  });
  EXPECT_EQ(handled, error::deviceIoError);
  EXPECT_EQ(abandons, 2);
}

TEST_F(ErrorTrap, NormalEndClearsTheCodeAndRunsTheListsOnce) {
  int ends = 0;
  int exits = 0;
  trap.onEnd([&] { ++ends; });
  trap.onExit([&] { ++exits; });
  const int code = trap.run([&] { trap.endProgram(); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(rig.streams.diagnostics(), "");
}

// The break key goes round the handler, and the keys already typed are thrown away. The code is
// read inside an exit routine to show that it is in place by the time the exit list runs.
TEST_F(ErrorTrap, BreakStopWritesBreakFlushesKeysAndEndsWith130) {
  rig.keyboard.type("xyz");
  std::uint16_t codeAtExit = 0;
  trap.onExit([&] { codeAtExit = trap.currentErrorCode(); });
  const int code = trap.run([&] {
    trap.setHandler([&] { ADD_FAILURE(); });
    trap.breakStop();
  });
  EXPECT_EQ(code, runtime::exitcode::breakStop);
  EXPECT_EQ(console.written, "*Break*");
  EXPECT_EQ(rig.keyboard.waiting(), 0u);
  EXPECT_EQ(codeAtExit, runtime::message::breakText);
}

// A request does nothing by itself; it takes effect in the next checkStop(), which does not
// return. The end routines still run, and the exit code is 128 plus the signal number, here 143.
TEST_F(ErrorTrap, StopRequestEndsAtTheNextSafePoint) {
  int ends = 0;
  trap.onEnd([&] { ++ends; });
  bool afterSafePoint = false;
  const int code = trap.run([&] {
    trap.checkStop();  // nothing pending: goes on
    rig.interrupts.request(15);
    trap.checkStop();
    afterSafePoint = true;
  });
  EXPECT_EQ(code, 128 + 15);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(afterSafePoint);
}

// Setting an empty handler from within the handler raises the error being handled once more, now
// with nothing to catch it, so the fatal report names the original error.
TEST_F(ErrorTrap, RemovingTheHandlerWhileHandlingReraisesFatally) {
  const int code = trap.run([&] {
    trap.setHandler([&] { trap.setHandler({}); });
    trap.raiseError(error::badFileName);
  });
  EXPECT_EQ(code, runtime::exitcode::failure);
  EXPECT_EQ(console.written.substr(0, 15), "\r\nBad file name");
}

// After an error, at a console whose output is a screen, termination waits for a key between
// the end list (the files closed) and the exit list (the screen put back): the screen is shown
// first, the keys that come within the pause are discarded, then one key answers. No pause
// without an error, with either stream redirected, or where the console output is no screen
// (the batch mode's).
TEST(ErrorTrapKeyPause, OnlyAfterAnErrorAtAConsoleWhoseOutputIsAScreen) {
  // Notes how many times the keyboard had been looked at when the screen was shown; 0 proves that
  // showing comes before the first look. Both pointers must be set before the run, as showNow()
  // uses them unchecked.
  struct ScreenConsole : RecordingConsole {
    bool screen = true;
    std::vector<std::string>* log = nullptr;
    const platform::ScriptedKeyboard* keyboard = nullptr;
    bool isScreen() const override { return screen; }
    void showNow() override {
      log->push_back("shown after " + std::to_string(keyboard->awaits()) + " looks");
    }
  };
  struct Case {
    const char* what;
    bool input, output, screen, error;
    bool pause;
  };
  const Case cases[] = {
      {"an error at the console", true, true, true, true, true},
      {"a normal end", true, true, true, false, false},
      {"standard input redirected", false, true, true, true, false},
      {"standard output redirected", true, false, true, true, false},
      {"no screen (the batch mode)", true, true, false, true, false},
  };
  // The pause is made of short looks at the keyboard, so its length divided by one step gives the
  // number of looks, and of flushes, expected below.
  const int steps = runtime::ErrorTrap::kKeyPauseMs / runtime::ErrorTrap::kKeyPauseStepMs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost host(platform::DisplayClass::vga, c.input, c.output);
    runtime::ErrorTrap trap(host.host);
    std::vector<std::string> log;
    ScreenConsole console;
    console.screen = c.screen;
    console.log = &log;
    console.keyboard = &host.keyboard;
    trap.setConsole(&console);
    trap.onEnd([&] { log.push_back("end"); });
    trap.onExit([&] { log.push_back("exit"); });
    // A key typed ahead tells the two outcomes apart: the pause discards it, leaving 0 waiting,
    // and without a pause it is still there at the end.
    host.keyboard.type("k");
    trap.run([&] {
      // No handler is set, so the error is fatal; in the other row the body simply returns, which
      // counts as a normal end.
      if (c.error) trap.raiseError(error::badFileName);
    });
    const std::vector<std::string> expected =
        c.pause ? std::vector<std::string>{"end", "shown after 0 looks", "exit"}
                : std::vector<std::string>{"end", "exit"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(console.written.find("\r\nHit any key to return to system\r\n") != std::string::npos,
              c.pause);
    EXPECT_EQ(host.keyboard.waits(), c.pause ? 1 : 0);
    EXPECT_EQ(host.keyboard.awaits(), c.pause ? steps : 0);
    EXPECT_EQ(host.keyboard.lastAwaitMs(), c.pause ? runtime::ErrorTrap::kKeyPauseStepMs : 0);
    EXPECT_EQ(host.keyboard.flushes(), c.pause ? steps : 0);
    EXPECT_EQ(host.keyboard.waiting(), c.pause ? 0u : 1u);
  }
}

}  // namespace
