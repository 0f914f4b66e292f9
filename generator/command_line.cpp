/*
 * Turns the program's arguments into a CommandLine: an action with its values, or a refusal with
 * the text to show for it. parse() walks the arguments once from left to right, matches each
 * against the option table, converts its value on the spot and returns at the first one it cannot
 * accept. Checks that need the whole line, such as -o without -n, follow the walk. An argument
 * that matches nothing is kept together with the nearest option names, from which refusal() builds
 * its message.
 */
#include "generator/command_line.h"

#include <algorithm>
#include <array>
#include <variant>

#include "console/line_input.h"
#include "platform/translation.h"
#include "runtime/message_table.h"

namespace generator {

namespace {

using platform::filled;
using platform::translated;

enum class Option { count, output, seed, lists, makeLists, checkLists };
enum class Value { required, optional };

// One row of the option table. A row that leaves out the last field gets Value::required, so only
// an option that may stand without a value has to say so.
struct OptionName {
  std::string_view shortName;  // empty when it has none
  std::string_view longName;
  Option option;
  Value value = Value::required;
};

// --help and --version have no row because parse() tests for them before it calls named(). A new
// option needs a row here, its name in kLongOptions and a case in the switch of parse().
constexpr std::array<OptionName, 6> kOptions = {{
    {"-n", "--count", Option::count},
    {"-o", "--output", Option::output},
    {"", "--seed", Option::seed},
    {"", "--lists", Option::lists},
    {"", "--make-lists", Option::makeLists},
    {"", "--check-lists", Option::checkLists, Value::optional},
}};

// Every long option, for the suggestions.
constexpr std::array<std::string_view, 8> kLongOptions = {
    "--count",      "--output",      "--seed", "--lists",
    "--make-lists", "--check-lists", "--help", "--version"};

// Shared by usage() and refusalFor(). It ends with a line end, so whatever a caller appends starts
// on a fresh line.
std::string synopsis() {
  return translated(
      "Usage: quillborrow [--seed SECONDS] [--lists DIR]\n"
      "       quillborrow -n COUNT [-o FILE] [--seed SECONDS] [--lists DIR]\n"
      "       quillborrow --make-lists DIR | --check-lists [DIR]\n"
      "       quillborrow --help | --version\n");
}

// The option an argument names, and its value when the argument carries it (--count=10, -n10).
struct Named {
  // Null when the argument names no option; otherwise it points into kOptions and stays valid
  // after the call.
  const OptionName* name = nullptr;
  std::string_view spelled;  // the option as written
  // Absent for a bare option, which sends parse() to the next argument; present but empty for
  // `--lists=`, which does not.
  std::optional<std::string_view> value;
};

// A long name takes an attached value only after '=', so `--counter` does not pass for --count. A
// short name takes whatever follows it as it stands: `-n10` gives "10", and `-n=10` gives "=10".
Named named(std::string_view argument) {
  for (const OptionName& name : kOptions) {
    // Without the test for an empty short name, an empty argument would equal the one in the
    // --seed row and pass for that option.
    if (argument == name.longName || (!name.shortName.empty() && argument == name.shortName)) {
      return {&name, argument, std::nullopt};
    }
    if (argument.starts_with(name.longName) && argument.size() > name.longName.size() &&
        argument[name.longName.size()] == '=') {
      return {&name, name.longName, argument.substr(name.longName.size() + 1)};
    }
    // An empty short name is a prefix of any text, so it is skipped here too; otherwise `--lists`
    // would stop at the --seed row with "--lists" as its value.
    if (!name.shortName.empty() && argument.starts_with(name.shortName) &&
        argument.size() > name.shortName.size()) {
      return {&name, name.shortName, argument.substr(name.shortName.size())};
    }
  }
  return {};
}

// Folds the ASCII letters only, whatever the locale; other bytes come back unchanged.
char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The number of letters to insert, delete, change or swap with their neighbour to make `a`
// into `b`, letter case aside.
std::size_t distance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i characters of `a` and the first j of `b`. Row 0
  // and column 0 stand for an empty text, where the distance is simply the other text's length,
  // and the answer ends up in the last cell.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = lowerCase(a[i - 1]) == lowerCase(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // Two neighbours that changed places cost one step instead of two changes: `--sede` is 1
      // away from `--seed`. The tests on i and j keep the look two cells back inside the table.
      if (i > 1 && j > 1 && lowerCase(a[i - 1]) == lowerCase(b[j - 2]) &&
          lowerCase(a[i - 2]) == lowerCase(b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

// Options that the argument is the beginning of come first, so `--c` gives --count and
// --check-lists; only when there are none does spelling distance decide. The views returned point
// into kLongOptions, not into the argument, and so may outlive it.
std::vector<std::string_view> CommandLine::suggestionsFor(std::string_view argument) {
  const std::string_view name = argument.substr(0, argument.find('='));
  std::vector<std::string_view> found;
  if (name.size() < 2 || name[0] != '-') return found;
  if (name.starts_with("--") && name.size() > 2) {
    for (std::string_view option : kLongOptions) {
      if (option.starts_with(name)) found.push_back(option);
    }
    if (!found.empty()) return found;
  }
  // Close enough to be a slip, not so close that a short word matches anything.
  std::size_t best = std::min<std::size_t>(2, (name.size() - 1) / 2);
  for (std::string_view option : kLongOptions) {
    const std::size_t d = distance(name, option);
    // A nearer option drops those found so far, while equally near ones stay together. For
    // `--cuont` the limit starts at 2; --count is 1 away by a swap, and after that an option 2
    // away no longer gets in.
    if (d < best) found.clear();
    if (d <= best) {
      best = d;
      found.push_back(option);
    }
  }
  return found;
}

// Takes digits with an optional point and nothing else, so a sign, space or exponent is refused.
// One digit on either side of the point is enough: `.5` and `5.` pass, `.` alone does not.
std::optional<platform::TimeOfDay> CommandLine::parseSeed(std::string_view text) {
  long whole = 0;
  int digits = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    if (whole > 86399) return std::nullopt;  // too large already; keeps the sum small
    whole = whole * 10 + (text[i] - '0');
  }
  long hundredths = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    // The first decimal counts tens of hundredths and the second single ones: `.5` gives 50, `.05`
    // gives 5. After two decimals the scale has fallen to 0.
    for (long scale = 10; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) {
      if (scale == 0) return std::nullopt;  // a third decimal: finer than the clock
      hundredths += (text[i] - '0') * scale;
      ++digits;
    }
  }
  // The range is tested again because the loop tests before it adds a digit: 99999 gets through
  // the loop, since 9999 was still in range, and is refused here.
  if (i != text.size() || digits == 0 || whole > 86399) return std::nullopt;
  // Working in whole hundredths avoids rounding. For `12345.6`, t is 1234560, which splits into 3
  // hours, 25 minutes, 45 seconds and 60 hundredths.
  const long t = whole * 100 + hundredths;
  return platform::TimeOfDay{static_cast<int>(t / 360000), static_cast<int>(t / 6000 % 60),
                             static_cast<int>(t / 100 % 60), static_cast<int>(t % 100)};
}

// When an option is repeated, the last value stands, but each one has to be acceptable on its own.
CommandLine CommandLine::parse(std::span<const std::string_view> arguments, const Shown& shown) {
  CommandLine line;
  // Used for the text of messages only; conversions and stored values work on the argument's own
  // bytes.
  const auto show = [&shown](std::string_view text) {
    return shown ? shown(text) : std::string(text);
  };
  // Fills in `line` and returns a copy of it, so anything to be reported along with the refusal
  // must be set before the call.
  auto refuse = [&line](std::string_view argument, std::string why) {
    line.action = Action::refuse;
    line.refused = std::string(argument);
    line.problem = std::move(why);
    return line;
  };
  Action asked = Action::run;
  std::string_view outputSpelled;
  std::string_view listsSpelled;  // --make-lists or --check-lists as written, when given
  bool checkDirectory = false;    // --check-lists was given its directory
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--") {
      // The end of the options: the program takes no operands.
      if (i + 1 < arguments.size()) {
        return refuse(arguments[i + 1],
                      filled(translated("unexpected operand '%s' after '--' (the program takes "
                                        "no operands)"),
                             {show(arguments[i + 1])}));
      }
      break;
    }
    // Neither --help nor --version ends the walk: the first of them decides the action, and a bad
    // argument further on is still refused.
    if (argument == "--help" || argument == "-h") {
      if (asked == Action::run) asked = Action::help;
      continue;
    }
    if (argument == "--version") {
      if (asked == Action::run) asked = Action::version;
      continue;
    }
    const Named option = named(argument);
    if (option.name == nullptr) {
      // The empty problem passed below marks an unknown argument; refusal() then makes its text
      // from these two fields.
      line.shownRefused = show(argument);
      line.suggestions = suggestionsFor(argument);
      return refuse(argument, {});
    }
    std::string_view value;
    bool valued = true;
    if (option.value) {
      value = *option.value;
    } else if (option.name->value == Value::optional) {
      // An optional value is taken from the next argument only if that does not look like an
      // option, so `--check-lists --lists D` leaves --check-lists without a directory.
      valued = i + 1 < arguments.size() && !arguments[i + 1].starts_with("-");
      if (valued) value = arguments[++i];
    } else if (i + 1 < arguments.size()) {
      // A required value is taken even when it starts with a dash. That lets `-o -` work, and it
      // means `--seed --help` is refused as a bad time instead of showing the help.
      value = arguments[++i];
    } else {
      return refuse(argument, filled(translated("option '%s' needs a value"), {option.spelled}));
    }
    const std::string shownValue = show(value);
    switch (option.name->option) {
      case Option::count: {
        if (value.size() > kMaxCountText) {
          return refuse(argument,
                        filled(translated("%s: a count longer than a typed line (255 characters)"),
                               {option.spelled}));
        }
        // The count goes through the conversion of a line input with a single numeric item, so it
        // follows the same rules as a typed answer; values[0] is read only once the text is
        // accepted.
        static constexpr console::ItemKind kCount[] = {console::ItemKind::numeric};
        const auto converted = console::LineInput::convert(kCount, value);
        if (!converted.accepted) {
          std::string problem =
              filled(translated("%s: '%s' is not a count"), {option.spelled, shownValue});
          if (converted.error != 0) {
            problem += " (" + std::string(runtime::errorText(converted.error)) + ")";
          }
          return refuse(argument, problem);
        }
        line.count = std::get<float>(converted.values[0]);
        break;
      }
      case Option::output:
        line.output = std::string(value);
        outputSpelled = option.spelled;
        break;
      case Option::seed:
        line.seed = parseSeed(value);
        if (!line.seed) {
          return refuse(argument, filled(translated("%s: '%s' is not a time of day in seconds "
                                                    "(0 to 86399.99, at most two decimals)"),
                                         {option.spelled, shownValue}));
        }
        break;
      case Option::lists:
      case Option::makeLists:
      case Option::checkLists:
        // `--lists=` is refused here, while a bare --check-lists passes because `valued` is false.
        if (valued && value.empty()) {
          return refuse(argument, filled(translated("%s: no directory"), {option.spelled}));
        }
        if (option.name->option == Option::lists) {
          line.lists = std::string(value);
          break;
        }
        // The same option given twice is let through, and its last directory is the one used.
        if (!listsSpelled.empty() && listsSpelled != option.name->longName) {
          return refuse(argument, filled(translated("options '%s' and '%s' do not go together"),
                                         {listsSpelled, option.name->longName}));
        }
        listsSpelled = option.name->longName;
        line.listDirectory = std::string(value);
        checkDirectory = option.name->option == Option::checkLists && valued;
        break;
    }
  }
  // This waits for the end of the walk because -n may come after -o. It also precedes the test
  // below, so `--make-lists D -o F` is refused for the missing count.
  if (line.output && !line.count) {
    return refuse(outputSpelled,
                  filled(translated("option '%s' goes with -n COUNT (the dialogue asks for its "
                                    "file)"),
                         {outputSpelled}));
  }
  if (!listsSpelled.empty()) {
    // Making or checking lists is all such a run does.
    const bool makes = listsSpelled == "--make-lists";
    // --lists is accepted only beside a --check-lists without a directory, where it names the one
    // to check; `--check-lists D --lists E` would name two.
    if (line.count || line.output || line.seed || (line.lists && (makes || checkDirectory))) {
      return refuse(listsSpelled,
                    filled(makes ? translated("option '%s' goes with no other option")
                                 : translated("option '%s' goes with no other option but "
                                              "--lists DIR (without a DIR of its own)"),
                           {listsSpelled}));
    }
    // An earlier --help or --version keeps its action, though only on a line that has passed the
    // checks above.
    if (asked == Action::run) asked = makes ? Action::makeLists : Action::checkLists;
    if (!makes && line.lists) line.listDirectory = *line.lists;
  }
  line.action = asked;
  return line;
}

// QB_VERSION has to be a macro for a string literal, as it is joined to its neighbours by literal
// concatenation.
std::string CommandLine::version() { return "Quillborrow 2000 " QB_VERSION "\n"; }

std::string CommandLine::refusalFor(std::string_view problem) {
  return "quillborrow: " + std::string(problem) + "\n" + synopsis();
}

// A problem with a text of its own is followed by the synopsis. An unknown argument gets a shorter
// message: the suggestions, if there are any, and a pointer to --help.
std::string CommandLine::refusal() const {
  if (!problem.empty()) return refusalFor(problem);
  std::string text =
      "quillborrow: " + filled(translated("unknown argument '%s'"), {shownRefused}) + "\n";
  if (!suggestions.empty()) {
    std::string options;
    for (std::string_view option : suggestions) {
      if (!options.empty()) options += ", ";
      options += "'" + std::string(option) + "'";
    }
    text += filled(suggestions.size() == 1 ? translated("Did you mean %s?")
                                           : translated("Did you mean one of %s?"),
                   {options}) +
            "\n";
  }
  text += translated("Try 'quillborrow --help' for more information.\n");
  return text;
}

std::string CommandLine::usage() {
  // The raw string opens with a line end, which puts a blank line between the synopsis and the
  // description.
  return synopsis() + translated(R"(
Quillborrow 2000 writes random Finnish sentences to a file and shows them on an
80 x 50 text screen. It reads its five word lists (kuka.dat, tekee.dat,
kohde.dat, milloin.dat, missa.dat) from kamat/ in the current directory or,
when there is none, from those installed with the program, and asks two
questions:

  Tiedosto, johon lauseet tallennetaan:   the file to write (a DOS-style name,
                                          relative to the current directory)
  Lauseita generoidaan (kpl):             how many sentences to write

After the sentences any key shows the farewell screen and ends the program. The
output file, and the screen text when standard output is redirected, are in code
page 437 (iconv -f CP437 -t UTF-8 reads them).

Answers can be piped in, one a line, with a last line for the final key:

  printf 'lauseet.txt\n10\n\n' | quillborrow > screen.txt

The batch mode, for scripts and pipelines, has no screen and no questions: -n
writes COUNT sentences to standard output as text, one a line, in the locale's
character set (UTF-8 in a UTF-8 locale), and nothing else; with -o they go to
FILE instead, written exactly as the dialogue writes its file (-o - writes those
bytes to standard output). The same seed and lists give the same sentences
every time, in the batch mode and the dialogue:

  quillborrow -n 5
  quillborrow -n 1000 --seed 12345 -o lauseet.txt

Word lists of your own: write DIR/kuka.txt, DIR/tekee.txt, DIR/kohde.txt,
DIR/milloin.txt and DIR/missa.txt in UTF-8, one entry a line, then

  quillborrow --make-lists DIR        makes DIR/kuka.dat and the others
  quillborrow --lists DIR             runs with them

Options:
  -n, --count COUNT    the batch mode: COUNT sentences (read as the dialogue
                       reads a count: 10, 1e3; 2.5 gives two, 0 none)
  -o, --output FILE    with -n: write FILE instead, as the dialogue does (a
                       DOS-style name; code page 437, CR LF, the notice);
                       - for standard output
  --seed SECONDS       seed the generator as if the clock read SECONDS since
                       midnight (0 to 86399.99) instead of the time of day
  --lists DIR          read the five word lists from DIR (only read there)
                       instead of kamat/
  --make-lists DIR     make the five lists in DIR from DIR/kuka.txt and the
                       others (UTF-8, one entry a line), refusing what no
                       list can hold
  --check-lists [DIR]  say what a run reads of each list in DIR (without DIR,
                       the lists a run would read), and why that differs
                       from the lines
  -h, --help           show this text and exit
  --version            show the version and exit
  --                   the end of the options (nothing may follow)

Exit codes:
  0        normal end
  1        the run failed (a message on standard error), or the terminal
           cannot place the cursor (TERM=dumb); --check-lists: a list that
           is not read as its lines say
  2        an unknown argument, or an option's value refused
  130      stopped with Ctrl-C while an answer was being typed
  128 + n  ended by signal n (141: the reader of standard output has gone)
)");
}

}  // namespace generator
