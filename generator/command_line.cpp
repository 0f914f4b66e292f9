#include "generator/command_line.h"

namespace generator {

CommandLine CommandLine::parse(std::span<const std::string_view> arguments) {
  CommandLine line;
  for (std::string_view argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      if (line.action == Action::run) line.action = Action::help;
    } else if (argument == "--version") {
      if (line.action == Action::run) line.action = Action::version;
    } else {
      line.action = Action::refuse;
      line.refused = std::string(argument);
      return line;
    }
  }
  return line;
}

std::string CommandLine::version() { return "Quillborrow 2000 " QB_VERSION "\n"; }

std::string CommandLine::refusal() const {
  std::string text = "quillborrow: unknown argument '" + refused + "'\n";
  text += "Try 'quillborrow --help' for more information.\n";
  return text;
}

std::string CommandLine::usage() {
  return R"(Usage: quillborrow [--help | --version]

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

Options:
  -h, --help     show this text and exit
  --version      show the version and exit

Exit codes:
  0        normal end
  1        the run failed (a message on standard error), or the terminal
           cannot place the cursor (TERM=dumb)
  2        an unknown argument
  130      stopped with Ctrl-C while an answer was being typed
  128 + n  ended by signal n
)";
}

}  // namespace generator
