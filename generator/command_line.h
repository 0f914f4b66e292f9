#pragma once

#include <span>
#include <string>
#include <string_view>

namespace generator {

// What the command line asks of the program. Its work takes no arguments (the answers are
// typed or piped in); it also answers --help (-h) and --version, and refuses anything else.
// Pure: main writes the texts.
struct CommandLine {
  enum class Action {
    run,      // no arguments: the program
    help,     // usage() on standard output, exit 0
    version,  // version() on standard output, exit 0
    refuse,   // refusal() on standard error, exit 2
  };
  static constexpr int kRefusedExitCode = 2;

  Action action = Action::run;
  std::string refused;  // the first argument refused

  // The arguments after the program's name. Any argument it does not know refuses the whole
  // line; otherwise the first of --help and --version decides.
  static CommandLine parse(std::span<const std::string_view> arguments);

  static std::string usage();
  static std::string version();
  std::string refusal() const;
};

}  // namespace generator
