#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace generator {

// What the command line asks of the program. Without options it runs the dialogue (the answers
// are typed or piped in); -n COUNT runs the batch mode instead (COUNT sentences to standard
// output as text, or with -o FILE to FILE as the dialogue writes it, -o - to standard output);
// --seed SECONDS seeds the generator with that time of day and --lists DIR reads the word
// lists from DIR, in either. --make-lists DIR makes the five lists in DIR from UTF-8 texts,
// --check-lists [DIR] says what a run reads of each list. It also answers --help (-h) and
// --version, and refuses anything else; "--" ends the options, and the program takes no
// operands. Pure: main writes the texts, in the user's language (platform/translation.h).
struct CommandLine {
  enum class Action {
    run,         // the dialogue, or the batch mode when `count` is set
    help,        // usage() on standard output, exit 0
    version,     // version() on standard output, exit 0
    makeLists,   // the lists made in `listDirectory`
    checkLists,  // the lists of `listDirectory` (or of a run, when it is empty) checked
    refuse,      // refusal() on standard error, exit 2
  };
  static constexpr int kRefusedExitCode = 2;
  // The longest count: the longest line the dialogue takes.
  static constexpr std::size_t kMaxCountText = 255;
  // -o's name for standard output.
  static constexpr std::string_view kStandardOutput = "-";

  // How an argument the user gave is shown on standard error (the host's rule for every
  // diagnostic, platform::shownArgument, in the program; as it is when none is given).
  using Shown = std::function<std::string(std::string_view)>;

  Action action = Action::run;
  std::string refused;  // the first argument refused, as given
  // Why a known option was refused (its value, or one that needs another), with what the user
  // gave as shown; empty when the refused argument is unknown.
  std::string problem;
  // An unknown argument refused, as shown, and the known options close to it.
  std::string shownRefused;
  std::vector<std::string_view> suggestions;

  // -n COUNT (--count): the batch mode, with the count converted as the dialogue converts a
  // typed count.
  std::optional<float> count;
  // -o FILE (--output): the batch mode's output file, as given (the host's text); "-" is
  // standard output.
  std::optional<std::string> output;
  // --seed SECONDS: the time of day the generator is seeded with instead of the clock's.
  std::optional<platform::TimeOfDay> seed;
  // --lists DIR: the directory the five lists are read from instead of kamat/, as given (a
  // host path).
  std::optional<std::string> lists;
  // --make-lists DIR, --check-lists DIR: the directory, as given; empty for --check-lists
  // without one (the lists a run reads: those of --lists, or of kamat/ or the installed ones).
  std::string listDirectory;

  bool batch() const { return count.has_value(); }
  bool outputToStandard() const { return output && *output == kStandardOutput; }

  // The arguments after the program's name. Options take their value as the next argument,
  // or after "=" (--count=10), or joined to a short option (-n10); --check-lists takes the
  // next argument only when it is no option. Given twice, the last counts. Any argument it
  // does not know, a value it cannot take, an operand after "--" or options that do not go
  // together refuse the whole line; otherwise the first of --help and --version decides.
  static CommandLine parse(std::span<const std::string_view> arguments, const Shown& shown = {});

  // The time of day that a number of seconds since midnight is, as the clock gives it: 0 to
  // 86399.99, with at most two decimals (hundredths). Nothing for any other text.
  static std::optional<platform::TimeOfDay> parseSeed(std::string_view text);

  // The known options an unknown argument is close to: those it is the start of, else those
  // one or two letters away from it (letter case aside); none for an argument that is no
  // option.
  static std::vector<std::string_view> suggestionsFor(std::string_view argument);

  // The refusal of a command line for `problem` (a text without its line end), with the usage.
  static std::string refusalFor(std::string_view problem);

  static std::string usage();
  static std::string version();
  std::string refusal() const;
};

}  // namespace generator
