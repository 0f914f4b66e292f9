#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace generator {

// What the command line asks of the program. Without options it runs the dialogue (the answers
// are typed or piped in); -n COUNT runs the batch mode instead (COUNT sentences to standard
// output as text, or with -o FILE to FILE as the dialogue writes it); --seed SECONDS seeds the
// generator with that time of day and --lists DIR reads the word lists from DIR, in either. It
// also answers --help (-h) and --version, and
// refuses anything else. Pure: main writes the texts.
struct CommandLine {
  enum class Action {
    run,      // the dialogue, or the batch mode when `count` is set
    help,     // usage() on standard output, exit 0
    version,  // version() on standard output, exit 0
    refuse,   // refusal() on standard error, exit 2
  };
  static constexpr int kRefusedExitCode = 2;
  // The longest count: the longest line the dialogue takes.
  static constexpr std::size_t kMaxCountText = 255;

  Action action = Action::run;
  std::string refused;  // the first argument refused
  // Why a known option was refused (its value, or one that needs another); empty when the
  // refused argument is unknown.
  std::string problem;

  // -n COUNT (--count): the batch mode, with the count converted as the dialogue converts a
  // typed count.
  std::optional<float> count;
  // -o FILE (--output): the batch mode's output file, as given (the host's text).
  std::optional<std::string> output;
  // --seed SECONDS: the time of day the generator is seeded with instead of the clock's.
  std::optional<platform::TimeOfDay> seed;
  // --lists DIR: the directory the five lists are read from instead of kamat/, as given (a
  // host path).
  std::optional<std::string> lists;

  bool batch() const { return count.has_value(); }

  // The arguments after the program's name. Options take their value as the next argument,
  // or after "=" (--count=10), or joined to a short option (-n10); given twice, the last
  // counts. Any argument it does not know, or a value it cannot take, refuses the whole line;
  // otherwise the first of --help and --version decides.
  static CommandLine parse(std::span<const std::string_view> arguments);

  // The time of day that a number of seconds since midnight is, as the clock gives it: 0 to
  // 86399.99, with at most two decimals (hundredths). Nothing for any other text.
  static std::optional<platform::TimeOfDay> parseSeed(std::string_view text);

  // The refusal of a command line for `problem` (a text without its line end), with the usage.
  static std::string refusalFor(std::string_view problem);

  static std::string usage();
  static std::string version();
  std::string refusal() const;
};

}  // namespace generator
