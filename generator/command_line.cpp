/*
 * Turns the arguments into a CommandLine value and builds the texts that answer it, without
 * writing anything itself. The parser walks the arguments once: an option is looked up in a table,
 * a joined value is split off, and a switch checks and stores the value. The first argument that
 * cannot be taken ends the walk with a refusal. A request for help or the version is only noted,
 * and takes effect once the whole line has passed.
 */
#include "generator/command_line.h"

#include <array>
#include <variant>

#include "console/line_input.h"
#include "runtime/message_table.h"

namespace generator {

namespace {

enum class Option { count, output, seed, lists };

struct OptionName {
  std::string_view shortName;  // empty when it has none
  std::string_view longName;
  Option option;
};

constexpr std::array<OptionName, 4> kOptions = {{
    {"-n", "--count", Option::count},
    {"-o", "--output", Option::output},
    {"", "--seed", Option::seed},
    {"", "--lists", Option::lists},
}};

constexpr std::string_view kSynopsis =
    "Usage: quillborrow [--seed SECONDS] [--lists DIR]\n"
    "       quillborrow -n COUNT [-o FILE] [--seed SECONDS] [--lists DIR]\n"
    "       quillborrow --help | --version\n";

// The option an argument names, and its value when the argument carries it (--count=10, -n10).
struct Named {
  const OptionName* name = nullptr;
  std::string_view spelled;  // the option as written
  std::optional<std::string_view> value;
};

// Tries each table row for an exact match, then the long name with "=", then the short name with
// text joined to it. "-n10" gives spelled "-n" and value "10"; "--count=" gives an empty value,
// which differs from no value and so does not consume the next argument. "--counter" matches no
// row, because the character after "--count" is not "=". The returned pointer refers to the
// constant table; the views refer to it or to the argument.
Named named(std::string_view argument) {
  for (const OptionName& name : kOptions) {
    if (argument == name.longName || (!name.shortName.empty() && argument == name.shortName)) {
      return {&name, argument, std::nullopt};
    }
    if (argument.starts_with(name.longName) && argument.size() > name.longName.size() &&
        argument[name.longName.size()] == '=') {
      return {&name, name.longName, argument.substr(name.longName.size() + 1)};
    }
    // The test for an empty short name matters: every text starts with the empty text, so without
    // it the --seed row would claim arguments meant for --lists or unknown ones.
    if (!name.shortName.empty() && argument.starts_with(name.shortName) &&
        argument.size() > name.shortName.size()) {
      return {&name, name.shortName, argument.substr(name.shortName.size())};
    }
  }
  return {};
}

}  // namespace

// Works in whole hundredths of a second, so no rounding can occur. "12345.6" gives whole 12345 and
// hundredths 60, so t is 1234560 and the result is 3 h, 25 min, 45 s and 60 hundredths.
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
    // The scale runs 10, 1, 0: in "5.25" the 2 adds 20 and the 5 adds 5. A third digit meets scale
    // 0 and is refused even when it is a zero, as in "1.000".
    for (long scale = 10; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) {
      if (scale == 0) return std::nullopt;  // a third decimal: finer than the clock
      hundredths += (text[i] - '0') * scale;
      ++digits;
    }
  }
  // Leftover text means a sign, a blank or another stray character. Digits are counted on both
  // sides of the point, so "5." and ".5" pass while "." and the empty text do not. The range is
  // tested again because the loop only tests before adding a digit: "86400" gets through it.
  if (i != text.size() || digits == 0 || whole > 86399) return std::nullopt;
  const long t = whole * 100 + hundredths;
  return platform::TimeOfDay{static_cast<int>(t / 360000), static_cast<int>(t / 6000 % 60),
                             static_cast<int>(t / 100 % 60), static_cast<int>(t % 100)};
}

CommandLine CommandLine::parse(std::span<const std::string_view> arguments) {
  CommandLine line;
  // Returns a copy of the line with whatever options were stored before the refusal, so callers
  // must look at the action before they use the other fields.
  auto refuse = [&line](std::string_view argument, std::string why) {
    line.action = Action::refuse;
    line.refused = std::string(argument);
    line.problem = std::move(why);
    return line;
  };
  // Held apart from line.action until the end, so that a bad argument after --help still refuses
  // the line. The first of --help and --version stays, since later ones find it no longer at run.
  Action asked = Action::run;
  std::string_view outputSpelled;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      if (asked == Action::run) asked = Action::help;
      continue;
    }
    if (argument == "--version") {
      if (asked == Action::run) asked = Action::version;
      continue;
    }
    const Named option = named(argument);
    // The empty reason is what makes refusal() report an unknown argument.
    if (option.name == nullptr) return refuse(argument, {});
    std::string_view value;
    if (option.value) {
      value = *option.value;
    } else if (i + 1 < arguments.size()) {
      // The next argument is taken whatever it looks like: "-o --help" names a file "--help" and
      // does not ask for help.
      value = arguments[++i];
    } else {
      return refuse(argument, "option '" + std::string(option.spelled) + "' needs a value");
    }
    const std::string quoted = std::string(option.spelled) + ": '" + std::string(value) + "'";
    switch (option.name->option) {
      case Option::count: {
        if (value.size() > kMaxCountText) {
          return refuse(argument, std::string(option.spelled) +
                                      ": a count longer than a typed line (255 characters)");
        }
        // A single numeric item is expected, so an accepted conversion leaves one float in
        // values[0]. Error 0 means the text was rejected without an error number, and then no
        // error text is added.
        static constexpr console::ItemKind kCount[] = {console::ItemKind::numeric};
        const auto converted = console::LineInput::convert(kCount, value);
        if (!converted.accepted) {
          std::string problem = quoted + " is not a count";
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
      // Each seed is checked as it is met, so an invalid one refuses the line even if a valid one
      // follows.
      case Option::seed:
        line.seed = parseSeed(value);
        if (!line.seed) {
          return refuse(argument, quoted +
                                      " is not a time of day in seconds (0 to 86399.99, at most "
                                      "two decimals)");
        }
        break;
      case Option::lists:
        if (value.empty()) return refuse(argument, std::string(option.spelled) + ": no directory");
        line.lists = std::string(value);
        break;
    }
  }
  // Tested after the loop so that -o may stand before -n. It applies to a line with --help too.
  // The message repeats the spelling last used, "-o" or "--output".
  if (line.output && !line.count) {
    return refuse(outputSpelled, "option '" + std::string(outputSpelled) +
                                     "' goes with -n COUNT (the dialogue asks for its file)");
  }
  line.action = asked;
  return line;
}

std::string CommandLine::version() { return "Quillborrow 2000 " QB_VERSION "\n"; }

std::string CommandLine::refusalFor(std::string_view problem) {
  return "quillborrow: " + std::string(problem) + "\n" + std::string(kSynopsis);
}

// A problem with a known option is shown with the synopsis; an unknown argument gets only a
// pointer to --help.
std::string CommandLine::refusal() const {
  if (!problem.empty()) return refusalFor(problem);
  std::string text = "quillborrow: unknown argument '" + refused + "'\n";
  text += "Try 'quillborrow --help' for more information.\n";
  return text;
}

std::string CommandLine::usage() {
  return std::string(kSynopsis) + R"(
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
FILE instead, written exactly as the dialogue writes its file. The same seed and
lists give the same sentences every time, in the batch mode and the dialogue:

  quillborrow -n 5
  quillborrow -n 1000 --seed 12345 -o lauseet.txt

Options:
  -n, --count COUNT    the batch mode: COUNT sentences (read as the dialogue
                       reads a count: 10, 1e3; 2.5 gives two, 0 none)
  -o, --output FILE    with -n: write FILE instead, as the dialogue does (a
                       DOS-style name; code page 437, CR LF, the notice)
  --seed SECONDS       seed the generator as if the clock read SECONDS since
                       midnight (0 to 86399.99) instead of the time of day
  --lists DIR          read the five word lists from DIR (only read there)
                       instead of kamat/
  -h, --help           show this text and exit
  --version            show the version and exit

Exit codes:
  0        normal end
  1        the run failed (a message on standard error), or the terminal
           cannot place the cursor (TERM=dumb)
  2        an unknown argument, or an option's value refused
  130      stopped with Ctrl-C while an answer was being typed
  128 + n  ended by signal n (141: the reader of standard output has gone)
)";
}

}  // namespace generator
