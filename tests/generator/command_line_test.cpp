/*
 * Checks how a command line of string views becomes one decision: what to do, the values its
 * options carry, or a refusal with its text. Most tests walk a table of argument lists, pass each
 * row to parse and compare the resulting fields, so a new case is usually a new row. The tests
 * share no state and can run in any order. Later ones cover what follows a refusal, namely
 * suggested options, the rule for showing the user's text, and the fixed version and usage texts.
 */
#include "generator/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/printers.h"

namespace {

using generator::CommandLine;
using Action = CommandLine::Action;

// The action alone is decided here, with no option that carries a value. Scanning has to go on
// after --help or --version is seen: a later known option does not change the action, but a later
// unknown argument still turns it into a refusal.
TEST(CommandLine, WhatTheArgumentsAskFor) {
  const struct {
    std::vector<std::string_view> arguments;
    Action action;
    // The argument the refusal names, and "" where nothing is refused. The row with an empty
    // argument also has "" here, so only its action tells that refusal from an accepted line.
    const char* refused;
  } cases[] = {
      {{}, Action::run, ""},
      {{"--help"}, Action::help, ""},
      {{"-h"}, Action::help, ""},
      {{"--version"}, Action::version, ""},
      {{"--version", "--help"}, Action::version, ""},  // the first of them decides
      {{"--bogus"}, Action::refuse, "--bogus"},
      {{"--help", "x"}, Action::refuse, "x"},  // anything unknown refuses the whole line
      {{""}, Action::refuse, ""},
      {{"-"}, Action::refuse, "-"},
      {{"--HELP"}, Action::refuse, "--HELP"},
      {{"lauseet.txt"}, Action::refuse, "lauseet.txt"},  // answers are not arguments
  };
  for (const auto& c : cases) {
    // The arguments are printed with any failure below, since the rows have no names of their own.
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const CommandLine line = CommandLine::parse(c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.refused, c.refused);
  }
}

// The batch mode's options: every way of giving a value, and what each takes. A count is
// converted as the dialogue converts a typed count; "-" marks an option left out.
TEST(CommandLine, BatchOptionsAndTheirValues) {
  const struct {
    std::vector<std::string_view> arguments;
    // The marker takes -1 out of use: a row for a typed count of -1 cannot be written in this
    // table, though other negative counts such as -5 can.
    float count;  // -1: no count (the dialogue)
    const char* output;
    // Hundredths of a second since midnight, kept as an integer so that the comparison is exact.
    // The row 86399.99 gives 8639999, the last hundredth of the day.
    int seedHundredths;  // -1: no seed
  } cases[] = {
      {{"-n", "10"}, 10.0f, "-", -1},
      {{"-n10"}, 10.0f, "-", -1},
      {{"--count", "10"}, 10.0f, "-", -1},
      {{"--count=10"}, 10.0f, "-", -1},
      {{"-n", " 2.5"}, 2.5f, "-", -1},
      {{"-n", "1e3"}, 1000.0f, "-", -1},
      {{"-n", "1 000"}, 1000.0f, "-", -1},  // blanks inside a number, as typed
      {{"-n", "&H1F"}, 31.0f, "-", -1},
      {{"-n", "12%"}, 12.0f, "-", -1},
      {{"-n", "-5"}, -5.0f, "-", -1},  // the value of an option, whatever it begins with
      {{"-n", ""}, 0.0f, "-", -1},     // an empty answer is 0
      {{"-n", "16777216"}, 16777216.0f, "-", -1},
      {{"-n", "5", "-n", "7"}, 7.0f, "-", -1},  // the last counts
      {{"-n", "5", "-o", "a.txt"}, 5.0f, "a.txt", -1},
      {{"-o", "a.txt", "-n", "5"}, 5.0f, "a.txt", -1},
      {{"-n5", "-oa.txt"}, 5.0f, "a.txt", -1},
      {{"-n5", "--output=a.txt"}, 5.0f, "a.txt", -1},
      {{"-n5", "--output", "p\xc3\xa4\xc3\xa4.txt"}, 5.0f, "p\xc3\xa4\xc3\xa4.txt", -1},
      {{"-n5", "-o", ""}, 5.0f, "", -1},  // the file service refuses it, as in the dialogue
      {{"--seed", "12345"}, -1.0f, "-", 1234500},
      {{"--seed=45296.78", "-n", "1"}, 1.0f, "-", 4529678},
      {{"--seed", "0"}, -1.0f, "-", 0},
      {{"--seed", "86399.99"}, -1.0f, "-", 8639999},
      {{"--seed", ".5"}, -1.0f, "-", 50},
      {{"--seed", "7."}, -1.0f, "-", 700},
      {{"--seed", "007.05"}, -1.0f, "-", 705},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const CommandLine line = CommandLine::parse(c.arguments);
    // Fatal on purpose: the values of a refused line mean nothing to the checks below, and the
    // refusal text printed here says why parsing stopped.
    ASSERT_EQ(line.action, Action::run) << line.refusal();
    // The count alone makes a batch run. A row with only --seed still expects the dialogue.
    EXPECT_EQ(line.batch(), c.count != -1.0f);
    if (c.count != -1.0f) {
      // Must come before the dereference in the next check, which is undefined on an empty
      // optional.
      ASSERT_TRUE(line.count.has_value());
      // Exact equality is sound because the expected counts are all representable as floats;
      // 16777216 is 2 to the 24th, the end of the range in which a float holds every whole number.
      EXPECT_EQ(*line.count, c.count);
    }
    // An absent output and an output given as "-" would look the same here, so the latter has a
    // test of its own, DashOutputIsStandardOutput.
    EXPECT_EQ(line.output.value_or("-"), c.output);
    if (c.seedHundredths < 0) {
      EXPECT_FALSE(line.seed.has_value());
    } else {
      ASSERT_TRUE(line.seed.has_value());
      const platform::TimeOfDay t = *line.seed;
      // Folds the time of day back into hundredths. For 45296.78 the fields are 12:34:56.78: 12 *
      // 60 + 34 = 754 minutes, 754 * 60 + 56 = 45296 seconds, and 45296 * 100 + 78 = 4529678.
      EXPECT_EQ(((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredth, c.seedHundredths);
      // The sum alone would also accept fields that were never carried over, such as 0 hours, 0
      // minutes and 45296 seconds, so the upper bound of each field is checked separately.
      EXPECT_TRUE(t.hour < 24 && t.minute < 60 && t.second < 60 && t.hundredth < 100);
    }
  }
}

// --lists DIR in either mode: the directory as given.
TEST(CommandLine, ListsDirectory) {
  // As with the count, a repeated --lists leaves the last one standing. A directory by itself does
  // not switch to batch mode; the row that adds -n does.
  const struct {
    std::vector<std::string_view> arguments;
    const char* lists;
    bool batch;
  } cases[] = {
      {{"--lists", "/usr/share/sanat"}, "/usr/share/sanat", false},
      {{"--lists=sanat", "-n", "3"}, "sanat", true},
      {{"--lists", "a", "--lists", "b"}, "b", false},
      {{"--seed", "1"}, "-", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const CommandLine line = CommandLine::parse(c.arguments);
    ASSERT_EQ(line.action, Action::run) << line.refusal();
    EXPECT_EQ(line.lists.value_or("-"), c.lists);
    EXPECT_EQ(line.batch(), c.batch);
  }
}

// A value an option cannot take refuses the whole line, --help or not, with what was wrong
// and the usage.
TEST(CommandLine, RefusedValuesSayWhy) {
  const struct {
    std::vector<std::string_view> arguments;
    // The whole problem text, without the program name. A reason in parentheses appears where the
    // number itself failed: 1e39 is beyond the largest float, about 3.4e38. The twenty-digit seed
    // is larger than 64 bits can hold, so a conversion that wrapped round could not pass for a
    // valid time.
    const char* problem;
  } cases[] = {
      {{"-n"}, "option '-n' needs a value"},
      {{"--count"}, "option '--count' needs a value"},
      {{"-n", "5", "--seed"}, "option '--seed' needs a value"},
      {{"-n", "abc"}, "-n: 'abc' is not a count"},
      {{"--count=12abc"}, "--count: '12abc' is not a count"},
      {{"-n", "1,5"}, "-n: '1,5' is not a count"},  // two items where the dialogue takes one
      {{"-n", "1e39"}, "-n: '1e39' is not a count (Overflow)"},
      {{"-n", "1.5%"}, "-n: '1.5%' is not a count (Type mismatch)"},
      {{"-n", "12 abc"}, "-n: '12 abc' is not a count"},
      {{"--help", "-n", "x"}, "-n: 'x' is not a count"},
      {{"--seed", "86400", "-n", "1"},
       "--seed: '86400' is not a time of day in seconds (0 to 86399.99, at most two decimals)"},
      {{"--seed", "1.234"},
       "--seed: '1.234' is not a time of day in seconds (0 to 86399.99, at most two decimals)"},
      {{"--seed", "-1"},
       "--seed: '-1' is not a time of day in seconds (0 to 86399.99, at most two decimals)"},
      {{"--seed", "1e3"},
       "--seed: '1e3' is not a time of day in seconds (0 to 86399.99, at most two decimals)"},
      {{"--seed", "."},
       "--seed: '.' is not a time of day in seconds (0 to 86399.99, at most two decimals)"},
      {{"--seed", ""},
       "--seed: '' is not a time of day in seconds (0 to 86399.99, at most two decimals)"},
      {{"--seed", "99999999999999999999"},
       "--seed: '99999999999999999999' is not a time of day in seconds (0 to 86399.99, at most "
       "two decimals)"},
      {{"--lists"}, "option '--lists' needs a value"},
      {{"--lists="}, "--lists: no directory"},
      {{"-o", "a.txt"}, "option '-o' goes with -n COUNT (the dialogue asks for its file)"},
      {{"--output=a.txt", "--seed", "1"},
       "option '--output' goes with -n COUNT (the dialogue asks for its file)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const CommandLine line = CommandLine::parse(c.arguments);
    ASSERT_EQ(line.action, Action::refuse);
    EXPECT_EQ(line.problem, std::string(c.problem));
    const std::string refusal = line.refusal();
    // Cuts out the first line with its line feed. Without a line feed, find gives npos, npos + 1
    // wraps to 0, and the empty result fails the comparison.
    EXPECT_EQ(refusal.substr(0, refusal.find('\n') + 1),
              "quillborrow: " + std::string(c.problem) + "\n");
    // The leading line feed in the pattern requires the usage to start a line of its own after the
    // problem.
    EXPECT_NE(refusal.find("\nUsage: quillborrow [--seed SECONDS] [--lists DIR]\n"),
              std::string::npos);
  }
  // A count as long as the longest typed line is read; a longer one is refused.
  const std::string longest = std::string(CommandLine::kMaxCountText - 1, ' ') + "7";
  // One blank more than the longest text that fits. Both strings hold the value 7 behind blanks,
  // so only the length can make the results differ.
  const std::string longer = " " + longest;
  // The vectors hold views into the two strings above, which therefore have to outlive the parse
  // calls.
  const std::vector<std::string_view> fits = {"-n", longest}, tooLong = {"-n", longer};
  // Comparing the optional directly also covers a refusal: an empty optional is unequal to 7.
  EXPECT_EQ(CommandLine::parse(fits).count, 7.0f);
  EXPECT_EQ(CommandLine::parse(tooLong).problem,
            "-n: a count longer than a typed line (255 characters)");
}

// "--" ends the options; the program takes no operands, so anything after it is refused.
TEST(CommandLine, DoubleDashEndsTheOptions) {
  const struct {
    std::vector<std::string_view> arguments;
    Action action;
    // After "--" even a known option is an operand, and so is a second "--". In the last row "--"
    // stands where -n expects its value, so it does not end the options and the refusal names -n
    // instead.
    const char* refused;
  } cases[] = {
      {{"--"}, Action::run, ""},
      {{"-n", "3", "--"}, Action::run, ""},
      {{"--", "-n", "3"}, Action::refuse, "-n"},
      {{"--", "--help"}, Action::refuse, "--help"},
      {{"--", "--"}, Action::refuse, "--"},
      {{"--help", "--", "x"}, Action::refuse, "x"},
      {{"-n", "--"}, Action::refuse, "-n"},  // the value of -n, which is no count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const CommandLine line = CommandLine::parse(c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.refused, c.refused);
  }
  const std::vector<std::string_view> operand = {"--", "-n", "3"};
  EXPECT_EQ(CommandLine::parse(operand).problem,
            "unexpected operand '-n' after '--' (the program takes no operands)");
}

// -o - is standard output, and only with -n.
TEST(CommandLine, DashOutputIsStandardOutput) {
  // The third list has a file name that merely begins with a dash, which must not be taken for
  // standard output. The last has no count and is refused for that.
  const std::vector<std::string_view> dash = {"-n", "3", "-o", "-"}, joined = {"-n3", "-o-"},
                                      file = {"-n", "3", "-o", "-x"}, alone = {"-o", "-"};
  EXPECT_TRUE(CommandLine::parse(dash).outputToStandard());
  EXPECT_TRUE(CommandLine::parse(joined).outputToStandard());
  EXPECT_FALSE(CommandLine::parse(file).outputToStandard());
  EXPECT_EQ(CommandLine::parse(alone).action, Action::refuse);
}

// --make-lists DIR and --check-lists [DIR]: what each takes, and what they refuse to go with.
TEST(CommandLine, ListCommands) {
  const struct {
    std::vector<std::string_view> arguments;
    Action action;
    // Filled either by the command's own DIR or by --lists. The optional DIR of --check-lists is
    // not taken from a following argument that is an option: in "--check-lists --lists omat" the
    // directory is omat. A name that begins with a dash needs the joined form, as in
    // --check-lists=-x.
    const char* directory;
    const char* problem;
  } cases[] = {
      {{"--make-lists", "omat"}, Action::makeLists, "omat", ""},
      {{"--make-lists=omat"}, Action::makeLists, "omat", ""},
      {{"--check-lists"}, Action::checkLists, "", ""},
      {{"--check-lists", "omat"}, Action::checkLists, "omat", ""},
      {{"--check-lists=-x"}, Action::checkLists, "-x", ""},
      {{"--lists", "omat", "--check-lists"}, Action::checkLists, "omat", ""},
      {{"--check-lists", "--lists", "omat"}, Action::checkLists, "omat", ""},
      {{"--help", "--make-lists", "x"}, Action::help, "x", ""},
      {{"--make-lists"}, Action::refuse, "", "option '--make-lists' needs a value"},
      {{"--make-lists="}, Action::refuse, "", "--make-lists: no directory"},
      {{"--check-lists="}, Action::refuse, "", "--check-lists: no directory"},
      {{"--make-lists", "a", "-n", "3"},
       Action::refuse,
       "a",
       "option '--make-lists' goes with no other option"},
      {{"--make-lists", "a", "--lists", "b"},
       Action::refuse,
       "a",
       "option '--make-lists' goes with no other option"},
      {{"--check-lists", "-n", "3"},
       Action::refuse,
       "",
       "option '--check-lists' goes with no other option but --lists DIR (without a DIR of its "
       "own)"},
      {{"--check-lists", "a", "--lists", "b"},
       Action::refuse,
       "a",
       "option '--check-lists' goes with no other option but --lists DIR (without a DIR of its "
       "own)"},
      {{"--make-lists", "a", "--check-lists"},
       Action::refuse,
       "a",
       "options '--make-lists' and '--check-lists' do not go together"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const CommandLine line = CommandLine::parse(c.arguments);
    EXPECT_EQ(line.action, c.action) << line.refusal();
    EXPECT_EQ(line.problem, c.problem);
    // The directory is compared only for accepted lines; for a refused one the problem text is
    // what counts.
    if (c.action != Action::refuse) {
      EXPECT_EQ(line.listDirectory, c.directory);
    }
  }
}

// An unknown option close to a known one suggests it: those it begins, else those a slip or
// two away; nothing for what is no option, or too far from every one.
TEST(CommandLine, SuggestsTheOptionMeant) {
  const struct {
    std::string_view argument;
    // In the order in which they are offered, since the vectors are compared element by element:
    // --c expects --count before --check-lists. The row --HELP shows that case is ignored when
    // looking for a near match, and the bare "--", though every long option begins with it,
    // suggests nothing.
    std::vector<std::string_view> suggested;
  } cases[] = {
      {"--he", {"--help"}},
      {"--l", {"--lists"}},
      {"--ver", {"--version"}},
      {"--c", {"--count", "--check-lists"}},
      {"--make", {"--make-lists"}},
      {"--lits", {"--lists"}},
      {"--sed", {"--seed"}},
      {"--ouptut", {"--output"}},  // two letters swapped
      {"--HELP", {"--help"}},
      {"-help", {"--help"}},
      {"--cuont=5", {"--count"}},  // the value aside
      {"--make-list", {"--make-lists"}},
      {"--bogus", {}},
      {"-x", {}},
      {"--", {}},
      {"lauseet.txt", {}},
      {"-", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(CommandLine::suggestionsFor(c.argument), c.suggested);
  }
  // One suggestion and several are worded differently, so each form is checked in full, with the
  // suggestion between the problem and the pointer to --help.
  const std::vector<std::string_view> he = {"--he"}, c = {"--c"};
  EXPECT_EQ(CommandLine::parse(he).refusal(),
            "quillborrow: unknown argument '--he'\n"
            "Did you mean '--help'?\n"
            "Try 'quillborrow --help' for more information.\n");
  EXPECT_EQ(CommandLine::parse(c).refusal(),
            "quillborrow: unknown argument '--c'\n"
            "Did you mean one of '--count', '--check-lists'?\n"
            "Try 'quillborrow --help' for more information.\n");
}

// Every text of the user's that a refusal repeats goes through the host's rule for standard
// error (here one that marks it), never as it was given.
TEST(CommandLine, UserTextInARefusalIsShownByTheHostsRule) {
  // Angle brackets make it visible which part of a refusal went through the rule. Option names
  // such as -n or --count, which the program words itself, are expected without them.
  const CommandLine::Shown marked = [](std::string_view text) {
    return "<" + std::string(text) + ">";
  };
  const struct {
    std::vector<std::string_view> arguments;
    const char* refusalStart;
  } cases[] = {
      {{"--bogus\x1b[?25l"}, "quillborrow: unknown argument '<--bogus\x1b[?25l>'\n"},
      {{"-n", "1\x1b[?25l"}, "quillborrow: -n: '<1\x1b[?25l>' is not a count\n"},
      {{"--count=\x07"}, "quillborrow: --count: '<\x07>' is not a count\n"},
      {{"--seed", "x\x9b"}, "quillborrow: --seed: '<x\x9b>' is not a time of day"},
      {{"--", "\x1b]2;t"}, "quillborrow: unexpected operand '<\x1b]2;t>' after '--'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const std::string refusal = CommandLine::parse(c.arguments, marked).refusal();
    // Only the start is compared, up to the length of the expected text, so a row can stop before
    // the wording that other tests cover.
    EXPECT_EQ(refusal.substr(0, std::string_view(c.refusalStart).size()), c.refusalStart);
  }
}

// The fixed texts: the version line, a refusal with no suggestion, and the usage, which is checked
// for the parts it must mention rather than word for word.
TEST(CommandLine, Texts) {
  EXPECT_EQ(CommandLine::version(), std::string("Quillborrow 2000 ") + QB_VERSION + "\n");
  const std::vector<std::string_view> bogus = {"--bogus"};
  EXPECT_EQ(CommandLine::parse(bogus).refusal(),
            "quillborrow: unknown argument '--bogus'\n"
            "Try 'quillborrow --help' for more information.\n");
  const std::string usage = CommandLine::usage();
  // Parts that begin with a line feed and two blanks must stand at the start of an indented line;
  // a bare "0" or "1" would be found inside other numbers.
  for (const char* part : {"Usage: quillborrow",
                           "kamat/",
                           "Tiedosto, johon lauseet tallennetaan:",
                           "Lauseita generoidaan (kpl):",
                           "printf 'lauseet.txt\\n10\\n\\n' | quillborrow",
                           "page 437",
                           "iconv -f CP437 -t UTF-8",
                           "\n  0 ",
                           "\n  1 ",
                           "\n  2 ",
                           "\n  130 ",
                           "128 + n",
                           "-n, --count COUNT",
                           "-o, --output FILE",
                           "--seed SECONDS",
                           "--lists DIR",
                           "\n  quillborrow -n 5\n",
                           "\n  quillborrow -n 1000 --seed 12345 -o lauseet.txt\n",
                           "--make-lists DIR",
                           "--check-lists [DIR]",
                           "\n  --  "}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
  // Plain ASCII, short lines: it reads the same on any terminal.
  std::size_t column = 0;
  for (char c : usage) {
    // Bytes of 0x80 and up fail whether char is signed or not: as negative values they miss the
    // lower bound, as positive ones the upper. The character is printed as a number because it may
    // not be printable.
    EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c == '\n') << int{c};
    column = c == '\n' ? 0 : column + 1;
    // The line feed is not counted, so a line of exactly 80 characters passes and the 81st fails.
    EXPECT_LE(column, 80u);
  }
}

}  // namespace
