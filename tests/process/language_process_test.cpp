// The program at home on an installed system (this build installed with cmake --install): its
// own words in Finnish or English as the locale chooses, the Finnish and English man pages,
// the shells' completion where each shell looks, and the README's line that removes the
// install again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "process/child_process.h"
#include "process/process_runner.h"
#include "process/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ChildOptions;
using testing_support::ChildResult;
using testing_support::readFile;
using testing_support::RunDirectory;

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// This build installed under a prefix of its own, once for the suite; and locales of Finnish
// and English made beside it (localedef, read through LOCPATH), since a system need not have
// them.
class InstalledForUsers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new fs::path(fs::canonical(testing_support::makeTempDirectory()));
    // The install's own list of what it wrote (install_manifest_Unspecified.txt, not the
    // manifest other tests' installs of this build write). Each test of the suite runs in a
    // process of its own, side by side, and each installs: the manifest is taken under a lock,
    // before another install writes it with its own prefix.
    const std::string install = "'" QB_CMAKE "' --install '" QB_BUILD_DIR
                                "' --component Unspecified"
                                " --prefix " +
                                quoted(prefix()) + " > " + quoted(*root_ / "install.log") + " 2>&1";
    const int lock = ::open(QB_BUILD_DIR "/install_manifest_Unspecified.lock",
                            O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    installed_ = std::system(install.c_str()) == 0;
    fs::copy_file(QB_BUILD_DIR "/install_manifest_Unspecified.txt", *root_ / "manifest.txt");
    if (lock >= 0) ::close(lock);
    fs::create_directories(*root_ / "locales");
    // The Finnish locales, and an English one: a C library may give LANGUAGE no heed in
    // C.UTF-8, as in C (Debian 13's does).
    for (const char* name : {"fi_FI.UTF-8", "fi_FI.ISO-8859-1", "en_US.UTF-8"}) {
      const std::string locale = name;
      const std::size_t dot = locale.find('.');
      const std::string made = "localedef -i " + locale.substr(0, dot) + " -f " +
                               locale.substr(dot + 1) + " " + quoted(*root_ / "locales" / locale) +
                               " > /dev/null 2>&1";
      if (std::system(made.c_str()) != 0) localesMade_ = false;
    }
  }
  static void TearDownTestSuite() {
    std::error_code failed;  // a shell's last write racing the removal is no failure here
    fs::remove_all(*root_, failed);
    delete root_;
  }
  void SetUp() override {
    ASSERT_TRUE(installed_) << readFile(*root_ / "install.log");
    ASSERT_TRUE(localesMade_) << "localedef could not make the locales (the locales package)";
  }

  static std::string prefix() { return *root_ / "prefix"; }
  static std::string locales() { return *root_ / "locales"; }
  static std::string manifest() { return *root_ / "manifest.txt"; }

  // The installed program in `directory` with these variables (and no other locale's).
  static ChildResult run(const std::string& directory, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment,
                         const std::string& input = {}) {
    ChildOptions options;
    options.program = prefix() + "/bin/quillborrow";
    options.arguments = arguments;
    options.input = input;
    options.setup = [environment] {
      for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG"}) {
        ::unsetenv(name);
      }
      ::setenv("LOCPATH", locales().c_str(), 1);
      for (const std::string& setting : environment) {
        const std::size_t equals = setting.find('=');
        ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
      }
    };
    return testing_support::runChild(directory, options, 30s);
  }

 private:
  static fs::path* root_;
  static bool installed_;
  static bool localesMade_;
};

fs::path* InstalledForUsers::root_ = nullptr;
bool InstalledForUsers::installed_ = false;
bool InstalledForUsers::localesMade_ = true;

// The usage, a refusal and the suggestion in the language the locale names, in its character
// set; English wherever the locale is not Finnish or is the C locale, as every program of the
// system chooses.
TEST_F(InstalledForUsers, TheProgramsOwnWordsFollowTheLocale) {
  const std::string finnishUsage = "K\xc3\xa4ytt\xc3\xb6: quillborrow [--seed SEKUNNIT]";
  const std::string englishUsage = "Usage: quillborrow [--seed SECONDS]";
  const std::string finnishRefusal =
      "quillborrow: tuntematon argumentti '--he'\nTarkoititko '--help'?\n";
  const std::string englishRefusal =
      "quillborrow: unknown argument '--he'\nDid you mean '--help'?\n";
  const struct {
    const char* what;
    std::vector<std::string> environment;
    std::string usage;
    std::string refusal;
  } cases[] = {
      {"LANG Finnish", {"LANG=fi_FI.UTF-8"}, finnishUsage, finnishRefusal},
      {"LC_ALL Finnish over LANG",
       {"LANG=C.UTF-8", "LC_ALL=fi_FI.UTF-8"},
       finnishUsage,
       finnishRefusal},
      {"LC_MESSAGES Finnish",
       {"LANG=C.UTF-8", "LC_MESSAGES=fi_FI.UTF-8"},
       finnishUsage,
       finnishRefusal},
      {"LANGUAGE first", {"LANG=en_US.UTF-8", "LANGUAGE=fi:en"}, finnishUsage, finnishRefusal},
      {"LANGUAGE English over a Finnish locale",
       {"LANG=fi_FI.UTF-8", "LANGUAGE=en"},
       englishUsage,
       englishRefusal},
      {"Latin-1",
       {"LC_ALL=fi_FI.ISO-8859-1"},
       "K\xe4ytt\xf6: quillborrow [--seed SEKUNNIT]",
       "quillborrow: tuntematon argumentti '--he'\n"},
      {"no locale at all", {}, englishUsage, englishRefusal},
      {"the C locale, which LANGUAGE does not change",
       {"LANG=C", "LANGUAGE=fi"},
       englishUsage,
       englishRefusal},
      {"a Finnish locale the system lacks", {"LANG=fi_FI.EUC-JP"}, englishUsage, englishRefusal},
  };
  RunDirectory dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ChildResult help = run(dir.path(), {"--help"}, c.environment);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.substr(0, c.usage.size()), c.usage);
    const ChildResult refused = run(dir.path(), {"--he"}, c.environment);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err.substr(0, c.refusal.size()), c.refusal);
  }
}

// Only the program's own words change: the screen's texts, the file's bytes and the run-time's
// error texts are the same in either language; a reason of the program's own making is said
// in Finnish, the error text beside it stays.
TEST_F(InstalledForUsers, TheScreenTheFileAndTheErrorTextsStayAsTheyAre) {
  RunDirectory dir;
  RunDirectory other;
  const std::vector<std::string> finnish = {"LANG=fi_FI.UTF-8"}, english = {"LANG=C.UTF-8"};
  const ChildResult fi = run(dir.path(), {"--seed", "77"}, finnish, "lauseet.txt\n40\n\n");
  const ChildResult en = run(other.path(), {"--seed", "77"}, english, "lauseet.txt\n40\n\n");
  ASSERT_EQ(fi.exitCode, 0) << fi.err;
  ASSERT_EQ(en.exitCode, 0) << en.err;
  EXPECT_NE(fi.out.find("Tiedosto, johon lauseet tallennetaan:"), std::string::npos);
  EXPECT_TRUE(fi.out == en.out);
  EXPECT_EQ(readFile(dir / "lauseet.txt"), readFile(other / "lauseet.txt"));
  const ChildResult batchFi = run(dir.path(), {"-n", "30", "--seed", "5"}, finnish);
  const ChildResult batchEn = run(dir.path(), {"-n", "30", "--seed", "5"}, english);
  EXPECT_TRUE(batchFi.out == batchEn.out);

  fs::create_directory(dir / "outside");
  fs::create_directory(dir / "work");
  fs::create_symlink(dir / "outside", dir / "work/ulos");
  const ChildResult refused = run(dir / "work", {"-n", "1", "-o", "ulos/a.txt"}, finnish);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err,
            "quillborrow: ulos/a.txt: Johtaa k\xc3\xa4ynnistyshakemiston ulkopuolelle "
            "(Path/File access error, error 75)\n");
  const ChildResult missing = run(dir / "work", {"-n", "1", "--lists", "ei"}, finnish);
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("(Path not found, error 76)"), std::string::npos) << missing.err;
}

// The installed program's list commands and its refusal of an operand, in either language:
// UTF-8 texts with commas, ä and ö made into lists that a run loads with the counts of their
// lines, a line with a euro sign refused by its line and column, an LF-only list named as one,
// and "--" ending the options.
TEST_F(InstalledForUsers, TheListCommandsAndTheOperandSayItInTheUsersLanguage) {
  const struct {
    const char* what;
    std::vector<std::string> environment;
    std::string made;     // --make-lists' line for kuka.dat
    std::string refused;  // its refusal of the euro sign
    std::string joined;   // --check-lists on a list of LF line ends
    std::string operand;  // the refusal of an operand after --
  } cases[] = {
      {"Finnish",
       {"LANG=fi_FI.UTF-8"},
       "omat/kuka.dat: 3 sanaa\n",
       "quillborrow: euro/missa.txt: rivi 2, sarake 10: merkki, jota koodisivulla 437 ei ole "
       "(U+20AC)\n",
       "lf/kuka.dat: 1 sana 2 rivilt\xc3\xa4\n  rivien 1-2 lopussa on pelkk\xc3\xa4 "
       "LF eik\xc3\xa4 CR LF: ne luetaan yhten\xc3\xa4 sanana\n",
       "quillborrow: ylim\xc3\xa4\xc3\xa4r\xc3\xa4inen operandi '-n' merkinn\xc3\xa4n '--' "
       "j\xc3\xa4lkeen (ohjelma ei ota operandeja)\n"},
      {"English",
       {"LANG=C.UTF-8"},
       "omat/kuka.dat: 3 entries\n",
       "quillborrow: euro/missa.txt: line 2, column 10: a character that code page 437 lacks "
       "(U+20AC)\n",
       "lf/kuka.dat: 1 entry from 2 lines\n  lines 1 to 2 end with LF alone, not CR LF: they are "
       "read as one entry\n",
       "quillborrow: unexpected operand '-n' after '--' (the program takes no operands)\n"},
  };
  const char* names[] = {"kuka", "tekee", "kohde", "milloin", "missa"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunDirectory dir;
    for (const char* folder : {"omat", "euro", "lf"}) fs::create_directory(dir / folder);
    for (const char* name : names) {
      const std::string text = std::string(name) + ".txt";
      testing_support::writeFile(dir / ("omat/" + text),
                                 "\xc3\x84iti, is\xc3\xa4\nMummo\r\n\xc3\xb6ljy\n");
      testing_support::writeFile(dir / ("euro/" + text), "kotona\nkaupassa \xe2\x82\xac\n");
      testing_support::writeFile(dir / ("lf/" + std::string(name) + ".dat"), "Mies\nNainen\n");
    }
    const ChildResult made = run(dir.path(), {"--make-lists", "omat"}, c.environment);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(made.out.substr(0, c.made.size()), c.made);
    EXPECT_EQ(readFile(dir / "omat/kuka.dat"), "\"\x8eiti, is\x84\"\r\nMummo\r\n\x94ljy\r\n");
    const ChildResult screen =
        run(dir.path(), {"--lists", "omat"}, c.environment, "l.txt\n200\n\n");
    ASSERT_EQ(screen.exitCode, 0) << screen.err;
    EXPECT_NE(screen.out.find("KUKA.DAT... OK.     (found 3 words)"), std::string::npos);
    EXPECT_NE(readFile(dir / "l.txt").find("\x8eiti, is\x84 "), std::string::npos);

    const ChildResult refused = run(dir.path(), {"--make-lists", "euro"}, c.environment);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find(c.refused), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(dir / "euro/kuka.dat"));

    const ChildResult checked = run(dir.path(), {"--check-lists", "lf"}, c.environment);
    EXPECT_EQ(checked.exitCode, 1);
    EXPECT_EQ(checked.out.substr(0, c.joined.size()), c.joined) << checked.out;

    const ChildResult operand = run(dir.path(), {"--", "-n", "3"}, c.environment);
    EXPECT_EQ(operand.exitCode, 2);
    EXPECT_EQ(operand.err.substr(0, c.operand.size()), c.operand);
    EXPECT_EQ(operand.out, "");
  }
}

// man -L fi finds the Finnish page where Debian keeps them (man/fi/man6), man the English one.
TEST_F(InstalledForUsers, ManShowsTheFinnishPageForFinnish) {
  const struct {
    const char* language;
    const char* heading;
    const char* line;
  } cases[] = {
      {"-L fi", "NIMI", "kirjoittaa satunnaisia suomenkielisi\xc3\xa4 lauseita"},
      {"-L en", "NAME", "write random Finnish sentences"},
      {"", "NAME", "write random Finnish sentences"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    const std::string page = testing_support::commandOutput(
        "env -u LANGUAGE LC_ALL=C.UTF-8 MANPATH=" + quoted(prefix() + "/share/man") +
        " MANWIDTH=200 man " + c.language + " -P cat quillborrow 2>&1");
    EXPECT_NE(page.find("\n" + std::string(c.heading) + "\n"), std::string::npos) << page;
    EXPECT_NE(page.find(c.line), std::string::npos) << page.substr(0, 400);
  }
}

// Each shell, as a user runs it, completes the options from where its Debian package looks
// (under the prefix: bash-completion's and fish's per-user folders are there, zsh's vendor
// folder is put on fpath as Debian's is).
TEST_F(InstalledForUsers, EachShellCompletesTheOptions) {
  REQUIRE_TMUX();
  const std::string path = "PATH=" + quoted(prefix() + "/bin:/usr/bin:/bin");
  const std::string data = "XDG_DATA_HOME=" + quoted(prefix() + "/share");
  // The shells' homes (fish writes its history and variables there as it ends) apart from the
  // terminal's directory, which goes with the terminal.
  const fs::path homes = fs::path(manifest()).parent_path() / "homes";
  const std::string home = "HOME=" + quoted(homes.string());
  fs::create_directories(homes);
  const struct {
    const char* shell;
    std::string start;  // the shell, started from the test's own
    std::string ready;  // typed before the completion
  } shells[] = {
      {"bash",
       "exec env -i TERM=xterm " + home + " " + data + " " + path + " bash --norc --noprofile",
       ". /usr/share/bash-completion/bash_completion"},
      {"zsh", "exec env -i TERM=xterm " + home + " " + path + " zsh -f",
       "fpath=(" + quoted(prefix() + "/share/zsh/vendor-completions") +
           " $fpath); autoload -Uz compinit; compinit -u -D"},
      {"fish",
       "exec env -i TERM=xterm " + home + " XDG_CONFIG_HOME=" + quoted(homes.string()) + " " +
           data + " " + path + " fish",
       "set fish_greeting"},
  };
  for (const auto& s : shells) {
    SCOPED_TRACE(s.shell);
    testing_support::TmuxSession term(100, 20);
    term.type(s.start);
    term.keys({"Enter"});
    // The shell has read a line once it prints what no echo of the line holds (the two words
    // joined); a line typed before it could read anything is typed again.
    const auto shellPrints = [&term](const std::string& before, const std::string& word) {
      for (int tries = 0; tries < 30; ++tries) {
        std::string line = before;
        line += "printf '%s%s\\n' qb ";
        line += word;
        term.type(line);
        term.keys({"Enter"});
        if (term.waitForText("qb" + word, 1000)) return true;
      }
      return false;
    };
    ASSERT_TRUE(shellPrints("", "started")) << testing::PrintToString(term.screen());
    ASSERT_TRUE(shellPrints(s.ready + "; ", "ready")) << testing::PrintToString(term.screen());
    term.keys({"C-l"});
    const std::pair<std::string, std::string> completions[] = {
        {"quillborrow --l", "quillborrow --lists"},
        {"quillborrow --mak", "quillborrow --make-lists"}};
    for (const auto& completion : completions) {
      const std::string& typed = completion.first;
      const std::string& completed = completion.second;
      term.type(typed);
      term.keys({"Tab"});
      EXPECT_TRUE(term.waitFor(
          [&completed](const std::vector<std::string>& rows) {
            for (const std::string& row : rows) {
              if (row.find(completed) != std::string::npos) return true;
            }
            return false;
          },
          10000))
          << testing::PrintToString(term.screen());
      term.keys({"C-u"});
    }
    // The shell ends by itself, and the terminal with it, before the terminal goes.
    term.type("exit");
    term.keys({"Enter"});
    std::this_thread::sleep_for(500ms);
  }
}

// The README's line removes everything the install wrote.
TEST_F(InstalledForUsers, TheReadmesLineRemovesTheInstall) {
  std::ifstream readme(QB_SOURCE_DIR "/README.md");
  std::string line;
  std::string removal;
  while (std::getline(readme, line)) {
    const std::size_t at = line.find("`xargs rm");
    if (at == std::string::npos) continue;
    removal = line.substr(at + 1, line.find('`', at + 1) - at - 1);
    break;
  }
  ASSERT_EQ(removal, "xargs rm -f < build-release/install_manifest.txt");
  // A copy of the install, so that the other tests keep theirs.
  const fs::path copy = fs::path(manifest()).parent_path() / "copy";
  fs::copy(prefix(), copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  std::string listed;
  for (std::ifstream in(manifest()); std::getline(in, line);) {
    listed += (copy / fs::path(line).lexically_relative(prefix())).string() + "\n";
  }
  testing_support::writeFile(copy.string() + ".manifest", listed);
  const std::string command = removal.replace(removal.find("build-release/install_manifest.txt"),
                                              34, quoted(copy.string() + ".manifest"));
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // (fish, run by the completion test with this prefix as its data folder, keeps its history
  // and completions of its own making there, as it does in a user's ~/.local/share: not the
  // install's files, which are its vendor completions.)
  const std::string fishOwn = (copy / "share/fish").string() + "/";
  const std::string installed = fishOwn + "vendor_completions.d/";
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(copy)) {
    const std::string file = entry.path().string();
    if (entry.is_directory() || (file.starts_with(fishOwn) && !file.starts_with(installed))) {
      continue;
    }
    left.push_back(file);
  }
  EXPECT_TRUE(left.empty()) << testing::PrintToString(left);
}

}  // namespace
