// The Windows program's own words in Finnish or English under wine, chosen by LANGUAGE,
// LC_ALL, LC_MESSAGES and LANG as on Linux (wine hands the variables on): the usage, the
// refusals of a command line, the suggestion and the list command's refusal by line and
// column, redirected (UTF-8, CR LF) and at a console (UTF-16, every character shown).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "process/child_process.h"
#include "process/process_runner.h"
#include "process/tmux_session.h"
#include "wine/wine_run.h"

namespace {

using testing_support::RunDirectory;
using testing_support::TmuxSession;
using testing_support::writeFile;

const std::string kFinnishUsage =
    "K\xc3\xa4ytt\xc3\xb6: quillborrow [--seed SEKUNNIT] [--lists HAKEMISTO]\r\n";
const std::string kEnglishUsage = "Usage: quillborrow [--seed SECONDS] [--lists DIR]\r\n";
const std::string kFinnishSuggestion =
    "quillborrow: tuntematon argumentti '--he'\r\nTarkoititko '--help'?\r\n";
const std::string kEnglishSuggestion =
    "quillborrow: unknown argument '--he'\r\nDid you mean '--help'?\r\n";

// The program under wine with only these of the locale's variables set.
testing_support::WineResult runIn(const std::string& directory,
                                  const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environment) {
  testing_support::ChildOptions options = testing_support::wineOptions("", arguments);
  options.setup = [environment] {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) ::unsetenv(name);
    ::setenv("LC_CTYPE", "C.UTF-8", 1);  // wine's own character set
    for (const std::string& setting : environment) {
      const std::size_t equals = setting.find('=');
      ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
  };
  return testing_support::runChild(directory, options, std::chrono::seconds(60));
}

TEST(WineLanguage, TheProgramsOwnWordsFollowTheLocalesVariables) {
  const struct {
    const char* what;
    std::vector<std::string> environment;
    bool finnish;
  } cases[] = {
      {"none", {}, false},
      {"LANG Finnish", {"LANG=fi_FI.UTF-8"}, true},
      {"LC_MESSAGES Finnish over LANG", {"LANG=en_US.UTF-8", "LC_MESSAGES=fi_FI.UTF-8"}, true},
      {"LC_ALL English over LANG", {"LANG=fi_FI.UTF-8", "LC_ALL=en_US.UTF-8"}, false},
      {"LANGUAGE Finnish over an English locale", {"LANGUAGE=fi", "LANG=en_US.UTF-8"}, true},
      {"LANGUAGE with the C locale", {"LANGUAGE=fi", "LC_ALL=C.UTF-8"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunDirectory dir;
    const auto help = runIn(dir.path(), {"--help"}, c.environment);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with(c.finnish ? kFinnishUsage : kEnglishUsage)) << help.out;
    const auto suggestion = runIn(dir.path(), {"--he"}, c.environment);
    EXPECT_EQ(suggestion.exitCode, 2);
    EXPECT_TRUE(suggestion.err.starts_with(c.finnish ? kFinnishSuggestion : kEnglishSuggestion))
        << suggestion.err;
  }
}

// The operand after "--" and the list command's refusal, in Finnish: the program's own words
// around the file, line and column.
TEST(WineLanguage, RefusalsAreFinnishWithTheirPlaces) {
  RunDirectory dir;
  const std::vector<std::string> finnish = {"LANG=fi_FI.UTF-8"};
  const auto operand = runIn(dir.path(), {"--", "-n", "3"}, finnish);
  EXPECT_EQ(operand.exitCode, 2);
  EXPECT_NE(operand.err.find("quillborrow: ylim\xc3\xa4\xc3\xa4r\xc3\xa4inen operandi '-n' "
                             "merkinn\xc3\xa4n '--' j\xc3\xa4lkeen"),
            std::string::npos)
      << operand.err;

  std::filesystem::create_directory(dir / "omat");
  for (const char* list : {"kuka", "tekee", "kohde", "milloin", "missa"}) {
    writeFile(dir / ("omat/" + std::string(list) + ".txt"),
              "\xc3\x84iti\nIs\xc3\xa4, set\xc3\xa4\n");
  }
  writeFile(dir / "omat/missa.txt", "kotona\nkaupassa \xe2\x82\xac\n");
  const auto made = runIn(dir.path(), {"--make-lists", "omat"}, finnish);
  EXPECT_EQ(made.exitCode, 1);
  EXPECT_NE(made.err.find("missa.txt: rivi 2, sarake 10: merkki, jota koodisivulla 437 ei ole "
                          "(U+20AC)"),
            std::string::npos)
      << made.err;
  EXPECT_NE(made.err.find("quillborrow: yht\xc3\xa4\xc3\xa4n listaa ei kirjoitettu"),
            std::string::npos)
      << made.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "omat/kuka.dat"));
}

// At a console the words go in UTF-16: the terminal shows every letter of them, whatever the
// console's code page.
TEST(WineLanguage, AtAConsoleTheFinnishLettersAreShown) {
  REQUIRE_TMUX();
  TmuxSession term(100, 40);
  const std::string name = "qb-" + std::to_string(::getpid()) + ".exe";
  std::filesystem::copy_file(QB_WINDOWS_EXE, term.directory() + "/" + name);
  const std::string finnish = "env -u LC_ALL -u LANGUAGE LANG=fi_FI.UTF-8 LC_CTYPE=C.UTF-8 ";
  term.run(finnish + "timeout --foreground 120 wine " + name + " --he; " + finnish +
           "timeout --foreground 120 wine " + name + " -- -n 3");
  EXPECT_EQ(term.waitForExit(60000), 2);
  std::string shown;
  for (const std::string& row : term.screen()) shown += row + "\n";
  EXPECT_NE(shown.find("quillborrow: tuntematon argumentti '--he'\nTarkoititko '--help'?\n"
                       "Lis\xc3\xa4tietoja saa komennolla 'quillborrow --help'.\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("quillborrow: ylim\xc3\xa4\xc3\xa4r\xc3\xa4inen"), std::string::npos)
      << shown;
}

}  // namespace
