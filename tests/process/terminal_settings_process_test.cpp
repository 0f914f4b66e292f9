// The whole program at a pseudo-terminal under the settings a Unix user may have: no colours
// (NO_COLOR), a locale whose character set is not UTF-8, and a word list whose entries ring the
// bell. Checked on the bytes the terminal receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "process/child_process.h"
#include "process/process_runner.h"
#include "support/missing_tool.h"

namespace {

using namespace std::chrono_literals;
using testing_support::PtyOptions;
using testing_support::RunDirectory;
using testing_support::TerminalRun;
using testing_support::Typing;

// A run on an 80 x 50 pseudo-terminal, each key typed once the text before it is shown.
TerminalRun runTyping(const std::string& directory, const PtyOptions& options,
                      const std::vector<Typing>& typing) {
  return testing_support::runAtTerminal(directory, 50, 80, options, typing);
}

// A whole run: the two answers, then a key for the end.
TerminalRun wholeRun(const std::string& directory, const PtyOptions& options,
                     const std::string& name, const std::string& count) {
  return runTyping(
      directory, options,
      {{"tallennetaan:", name + "\r"}, {"(kpl):", count + "\r"}, {"Paina nappia", " "}});
}

// The parameters of every SGR sequence (CSI ... m) in `bytes`.
std::vector<int> sgrParameters(const std::string& bytes) {
  std::vector<int> parameters;
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 2)) {
    std::size_t end = at + 2;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
      ++end;
    if (end >= bytes.size() || bytes[end] != 'm') continue;
    int value = 0;
    for (std::size_t i = at + 2; i <= end; ++i) {
      if (bytes[i] == ';' || bytes[i] == 'm') {
        parameters.push_back(value);
        value = 0;
      } else {
        value = value * 10 + (bytes[i] - '0');
      }
    }
  }
  return parameters;
}

bool isColour(int sgr) { return (sgr >= 30 && sgr <= 49) || (sgr >= 90 && sgr <= 107); }

// NO_COLOR set and not empty: not one colour is sent; the title bar shows in reverse video and
// the bright texts in bold. Set but empty it changes nothing.
TEST(TerminalSettingsProcess, NoColorSendsNoColour) {
  RunDirectory dir;
  const TerminalRun mono = wholeRun(dir.path(), {{}, {"NO_COLOR=1"}}, "a.txt", "20");
  ASSERT_EQ(mono.result.exitCode, 0) << mono.result.err;
  const std::vector<int> sgr = sgrParameters(mono.terminal);
  ASSERT_FALSE(sgr.empty());
  EXPECT_EQ(std::count_if(sgr.begin(), sgr.end(), isColour), 0);
  EXPECT_NE(std::count(sgr.begin(), sgr.end(), 7), 0) << "reverse video";
  EXPECT_NE(std::count(sgr.begin(), sgr.end(), 1), 0) << "bold";
  const std::size_t title = mono.terminal.find(" Quillborrow 2000 - satunnaisten");
  ASSERT_NE(title, std::string::npos);
  EXPECT_TRUE(mono.terminal.substr(0, title).ends_with("\x1b[1;7m") ||
              mono.terminal.substr(0, title).ends_with("\x1b[0;1;7m"))
      << "the title bar, white on red, in bold reverse video";
  EXPECT_EQ(mono.stty, mono.sttyBefore);

  const TerminalRun coloured = wholeRun(dir.path(), {{}, {"NO_COLOR="}}, "b.txt", "20");
  ASSERT_EQ(coloured.result.exitCode, 0) << coloured.result.err;
  const std::vector<int> colours = sgrParameters(coloured.terminal);
  EXPECT_NE(std::count(colours.begin(), colours.end(), 41), 0) << "red";
}

// A typed house (U+2302) is character 127 and shows as its glyph; DEL still deletes.
TEST(TerminalSettingsProcess, HouseTypesCharacter127AndDelStaysBackspace) {
  RunDirectory dir;
  const TerminalRun run = runTyping(dir.path(), {},
                                    {{"tallennetaan:", "a.txt\r"},
                                     {"(kpl):", "1\xe2\x8c\x82"},
                                     {"1\xe2\x8c\x82",
                                      "\x7f"
                                      "2\r"},
                                     {"Paina nappia", " "}});
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  EXPECT_NE(run.terminal.find("( 12 lines + notice:  14 )"), std::string::npos);
}

// Every byte of 0x80 and above that a run sends must be a character of the locale's set.
void expectOnlyBytesOfTheSet(const std::string& terminal, bool (*inSet)(unsigned char)) {
  int wrong = 0;
  for (char c : terminal) {
    if (!inSet(static_cast<unsigned char>(c))) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

// In the C locale (ASCII) every glyph beyond ASCII has its stand-in.
TEST(TerminalSettingsProcess, AsciiLocaleGetsAsciiAlone) {
  RunDirectory dir;
  const TerminalRun run =
      wholeRun(dir.path(), {{}, {"LC_ALL=C", "LC_CTYPE", "LANG"}}, "a.txt", "200");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  expectOnlyBytesOfTheSet(run.terminal, [](unsigned char c) { return c < 0x80; });
  EXPECT_NE(run.terminal.find("Kiitos kun kaytit Quillborrow"), std::string::npos);
}

// A Latin-1 locale (made for the test where the system has the locale sources): a and o with
// umlauts as Latin-1 bytes, typed ones read back from Latin-1.
TEST(TerminalSettingsProcess, Latin1LocaleGetsLatin1) {
  const std::string locales = testing_support::makeTempDirectory();
  const std::string made =
      "localedef -i fi_FI -f ISO-8859-1 '" + locales + "/fi_FI.ISO-8859-1' > /dev/null 2>&1";
  if (std::system(made.c_str()) != 0) {
    std::filesystem::remove_all(locales);
    REQUIRE_TOOL("no Latin-1 locale can be made here (localedef and the locales package)");
  }
  RunDirectory dir;
  const TerminalRun run = wholeRun(
      dir.path(), {{}, {"LOCPATH=" + locales, "LC_ALL=fi_FI.ISO-8859-1"}}, "p\xe4\xe4.txt", "200");
  std::filesystem::remove_all(locales);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  // Latin-1's graphic characters are 0xA0 to 0xFF; 0x80 to 0x9F are control codes.
  expectOnlyBytesOfTheSet(run.terminal, [](unsigned char c) { return c < 0x80 || c >= 0xA0; });
  EXPECT_NE(run.terminal.find("Kiitos kun k\xe4ytit Quillborrow"), std::string::npos);
  // The name typed in Latin-1, echoed as typed and in its upper-case copy (which keeps the
  // code page 437 letters as they are).
  EXPECT_NE(run.terminal.find("p\xe4\xe4.txt"), std::string::npos);
  EXPECT_NE(run.terminal.find("P\xe4\xe4.TXT"), std::string::npos);
}

// A bell in every sentence shown: the terminal gets at most one a frame (about 60 a second),
// not one a sentence.
TEST(TerminalSettingsProcess, BellsAreCoalescedToOneAFrame) {
  RunDirectory dir;
  const std::string kuka = dir / "kamat/kuka.dat";
  std::string list = testing_support::readFile(kuka);
  std::string rung;
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end = list.find("\r\n", start);
    if (end == std::string::npos) break;
    rung += list.substr(start, end - start) + "\a\r\n";
    start = end + 2;
  }
  testing_support::writeFile(kuka, rung);
  constexpr int kSentences = 20000;
  const TerminalRun run = wholeRun(dir.path(), {}, "a.txt", std::to_string(kSentences));
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  const auto bells = std::count(run.terminal.begin(), run.terminal.end(), '\a');
  std::cout << "[ bells    ] " << bells << " for " << kSentences << " sentences in "
            << run.result.seconds << " s\n";
  EXPECT_GE(bells, 1);
  // At most one a frame: 60 a second over the whole run (typing included), with slack.
  EXPECT_LE(static_cast<double>(bells), 90.0 * run.result.seconds + 20.0);
  EXPECT_LT(bells, kSentences / 10);
  // The sentences reached the file with their bells, one each.
  const std::string file = testing_support::readFile(dir / "a.txt");
  EXPECT_EQ(std::count(file.begin(), file.end(), '\a'), kSentences);
}

}  // namespace
