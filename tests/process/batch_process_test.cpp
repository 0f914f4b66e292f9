// The built program's batch mode (-n, -o, --seed) as a script uses it: what reaches standard
// output and the file, in which encoding, the same seed giving the same sentences, and every
// way such a run fails or is cut short.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "process/child_process.h"
#include "process/process_runner.h"
#include "support/missing_tool.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ChildOptions;
using testing_support::ChildOutput;
using testing_support::ChildResult;
using testing_support::RunDirectory;
using testing_support::sentences;

const std::string kUsage =
    "Usage: quillborrow [--seed SECONDS] [--lists DIR]\n"
    "       quillborrow -n COUNT [-o FILE] [--seed SECONDS] [--lists DIR]\n"
    "       quillborrow --make-lists DIR | --check-lists [DIR]\n"
    "       quillborrow --help | --version\n";

// `text` converted between two character sets by the system's iconv; nothing when it does not
// convert whole.
std::optional<std::string> converted(const std::string& text, const char* from, const char* to) {
  const iconv_t converter = ::iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string input = text;
  std::string output(text.size() * 4 + 16, '\0');
  char* in = input.data();
  std::size_t inLeft = input.size();
  char* out = output.data();
  std::size_t outLeft = output.size();
  const std::size_t done = ::iconv(converter, &in, &inLeft, &out, &outLeft);
  ::iconv_close(converter);
  if (done == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
  output.resize(output.size() - outLeft);
  return output;
}

// The lines of a text with LF line ends; `whole` tells whether it ends with one.
std::vector<std::string> lfLines(const std::string& text, bool& whole) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  whole = start == text.size();
  if (!whole) lines.push_back(text.substr(start));
  return lines;
}

// Every line a sentence of the shipped lists once made code page 437 from `codeset`, ended by
// LF alone.
void expectSentenceLines(const std::string& text, const char* codeset, std::size_t count) {
  EXPECT_EQ(text.find('\r'), std::string::npos);
  bool whole = false;
  const std::vector<std::string> lines = lfLines(text, whole);
  EXPECT_TRUE(whole);
  ASSERT_EQ(lines.size(), count);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::optional<std::string> cp437 = converted(lines[i], codeset, "CP437");
    ASSERT_TRUE(cp437.has_value()) << "line " << i + 1 << " is no " << codeset;
    EXPECT_TRUE(sentences().isSentence(*cp437)) << "line " << i + 1 << ": " << lines[i];
  }
}

// The locale settings of a child: LC_ALL as given, the others gone.
std::function<void()> inLocale(const std::string& locale, const std::string& locpath = {}) {
  return [locale, locpath] {
    ::unsetenv("LC_CTYPE");
    ::unsetenv("LANG");
    ::setenv("LC_ALL", locale.c_str(), 1);
    if (!locpath.empty()) ::setenv("LOCPATH", locpath.c_str(), 1);
  };
}

ChildResult runBatch(const RunDirectory& dir, std::vector<std::string> arguments,
                     std::function<void()> setup = inLocale("C.UTF-8"),
                     std::chrono::seconds time = 60s) {
  ChildOptions options;
  options.arguments = std::move(arguments);
  options.setup = std::move(setup);
  return testing_support::runChild(dir.path(), options, time);
}

// One-entry lists whose entries hold control bytes: escapes that would hide the cursor and
// set the window's title, a bell and DEL; a quoted entry with line ends in it; the screen's
// cursor up and a tab.
const std::string kHostileEntries[5] = {"Evil\x1b[?25l\x1b]2;pwned\x07\x7f", "tekee",
                                        "\"\r\nA\r\nB\"", "milloin\x1e", "missa\t"};

// What one case of the table finds, and what it checks.
struct BatchRunResult {
  const RunDirectory& dir;
  ChildResult result;
};

struct BatchCase {
  const char* name;
  std::vector<std::string> arguments;
  std::function<void()> setup = inLocale("C.UTF-8");  // in the child (locale, limits, signals)
  // In the run directory, before the run: what the case needs there. A text it returns names
  // a tool of the set-up's that is missing here (the case then fails: support/missing_tool.h).
  std::function<std::string(RunDirectory&)> fault{};
  bool readerLeaves = false;  // standard output is a pipe whose reader goes after the first line
  int exitCode = 0;
  std::string err{};  // the whole of standard error
  std::function<void(const BatchRunResult&)> check{};
  std::chrono::seconds time = 60s;  // how long the run may take on a loaded machine
};

const auto kHostileLists = [](RunDirectory& dir) {
  testing_support::writeLists(dir / "kamat", kHostileEntries);
  return std::string();
};

// The same run with -o writes the entries' bytes as they are, as the dialogue does.
void expectFileKeepsTheBytes(const BatchRunResult& run) {
  const ChildResult toFile = runBatch(run.dir, {"-n", "3", "-o", "c.txt"});
  ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
  const std::string line =
      "Evil\x1b[?25l\x1b]2;pwned\x07\x7f tekee \r\nA\r\nB milloin\x1e missa\t\r\n";
  EXPECT_EQ(testing_support::readFile(run.dir / "c.txt"),
            line + line + line + "\r\n" + testing_support::kNotice + "\r\n");
}

const std::vector<BatchCase>& batchCases() {
  static const std::vector<BatchCase> cases = {
      {.name = "CountInUtf8",
       .arguments = {"-n", "300"},
       .check =
           [](const BatchRunResult& run) {
             expectSentenceLines(run.result.out, "UTF-8", 300);
             EXPECT_NE(run.result.out.find("\xc3\xa4"), std::string::npos);  // a as UTF-8
           }},
      {.name = "CountInTheCLocale",
       .arguments = {"-n", "300", "--seed", "12345"},
       .setup = inLocale("C"),
       .check =
           [](const BatchRunResult& run) {
             // Each letter with marks as its ASCII stand-in, the same sentences as in UTF-8.
             const ChildResult utf8 = runBatch(run.dir, {"-n", "300", "--seed", "12345"});
             std::string expected = utf8.out;
             for (const auto& [from, to] : {std::pair<std::string, std::string>{"\xc3\xa4", "a"},
                                            {"\xc3\x84", "A"},
                                            {"\xc3\xb6", "o"}}) {
               for (std::size_t at; (at = expected.find(from)) != std::string::npos;) {
                 expected.replace(at, from.size(), to);
               }
             }
             EXPECT_EQ(run.result.out, expected);
             EXPECT_NE(utf8.out, run.result.out);  // there was a letter to stand in for
             for (char c : run.result.out) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
           }},
      {.name = "FileAsTheDialogueWritesIt",
       .arguments = {"-n", "300", "--seed", "12345", "-o", "b.txt"},
       .check =
           [](const BatchRunResult& run) {
             EXPECT_EQ(run.result.out, "");
             ChildOptions dialogue;
             dialogue.input = "a.txt\n300\n\n";
             dialogue.arguments = {"--seed", "12345"};
             const ChildResult piped = testing_support::runChild(run.dir.path(), dialogue, 60s);
             ASSERT_EQ(piped.exitCode, 0) << piped.err;
             const std::string file = testing_support::readFile(run.dir / "b.txt");
             EXPECT_EQ(file, testing_support::readFile(run.dir / "a.txt"));
             bool whole = false;
             const std::vector<std::string> lines = testing_support::splitLines(file, whole);
             ASSERT_EQ(lines.size(), 302u);
             EXPECT_TRUE(sentences().isSentence(lines[0]));
             EXPECT_EQ(lines[301], testing_support::kNotice);
           }},
      {.name = "SameSeedSameSentences",
       .arguments = {"-n", "2000", "--seed", "45296.78"},
       .check =
           [](const BatchRunResult& run) {
             EXPECT_EQ(runBatch(run.dir, {"--count=2000", "--seed=45296.78"}).out, run.result.out);
             // Seeds a second apart differ (the generator takes the seed's upper bits only, in
             // which hundredths close together can look alike).
             EXPECT_NE(runBatch(run.dir, {"-n", "2000", "--seed", "45297.78"}).out, run.result.out);
             expectSentenceLines(run.result.out, "UTF-8", 2000);
           }},
      {.name = "BadCount",
       .arguments = {"-n", "12abc", "-o", "b.txt"},
       .exitCode = 2,
       .err = "quillborrow: -n: '12abc' is not a count\n" + kUsage,
       .check =
           [](const BatchRunResult& run) {
             EXPECT_EQ(run.result.out, "");
             EXPECT_FALSE(std::filesystem::exists(run.dir / "b.txt"));
           }},
      {.name = "MissingList",
       .arguments = {"-n", "10"},
       .fault =
           [](RunDirectory& dir) {
             std::filesystem::remove(dir / "kamat/kohde.dat");
             return std::string();
           },
       .exitCode = 1,
       .err = "quillborrow: kamat/kohde.dat: No such file or directory (File not found, error "
              "53)\n",
       .check = [](const BatchRunResult& run) { EXPECT_EQ(run.result.out, ""); }},
      // The lists from a directory of another name, which is only read; the file is written
      // in the start-up directory as ever.
      {.name = "ListsFromADirectory",
       .arguments = {"-n", "20", "--lists", "sanat", "-o", "b.txt"},
       .fault =
           [](RunDirectory& dir) {
             std::filesystem::rename(dir / "kamat", dir / "sanat");
             return std::string();
           },
       .check =
           [](const BatchRunResult& run) {
             bool whole = false;
             const auto lines =
                 testing_support::splitLines(testing_support::readFile(run.dir / "b.txt"), whole);
             ASSERT_EQ(lines.size(), 22u);
             EXPECT_TRUE(sentences().isSentence(lines[19]));
             EXPECT_FALSE(std::filesystem::exists(run.dir / "sanat/b.txt"));
           }},
      // However far the count goes, the sentences stop at 16,777,216, the counter (a single)
      // no longer changing when 1 is added. Lists of one empty item each keep the file small:
      // every sentence is four blanks and its line end, then the notice lines. A run that does
      // not stop meets a file-size limit instead of filling the disk.
      {.name = "CountBeyondTheLastCounter",
       .arguments = {"-n", "16777300", "-o", "b.txt"},
       .setup =
           [] {
             inLocale("C.UTF-8")();
             ::signal(SIGXFSZ, SIG_IGN);
             const rlimit size{200 << 20, 200 << 20};
             ::setrlimit(RLIMIT_FSIZE, &size);
           },
       .fault =
           [](RunDirectory& dir) {
             for (const char* list : {"kuka", "tekee", "kohde", "milloin", "missa"}) {
               testing_support::writeFile(dir / ("kamat/" + std::string(list) + ".dat"), "\r\n");
             }
             return std::string();
           },
       .check =
           [](const BatchRunResult& run) {
             const std::string notice = "\r\n This file is generated by Quillborrow 2000.\r\n";
             EXPECT_EQ(std::filesystem::file_size(run.dir / "b.txt"),
                       16777216u * std::string("    \r\n").size() + notice.size());
           },
       // A third of a second here, nine under the sanitizers, more under an emulator and load.
       .time = 300s},
      {.name = "ListsDirectoryMissing",
       .arguments = {"-n", "20", "--lists", "ei-ole"},
       .exitCode = 1,
       .err = "quillborrow: ei-ole/kuka.dat: No such file or directory (Path not found, error "
              "76)\n",
       .check = [](const BatchRunResult& run) { EXPECT_EQ(run.result.out, ""); }},
      {.name = "RefusedOutputName",
       .arguments = {"-n", "10", "-o", "../b.txt"},
       .exitCode = 1,
       .err = "quillborrow: ../b.txt: Bad file name (error 64)\n",
       .check =
           [](const BatchRunResult& run) {
             EXPECT_EQ(run.result.out, "");
             EXPECT_FALSE(
                 std::filesystem::exists(std::filesystem::path(run.dir.path()) / ".." / "b.txt"));
           }},
      // A folder that is a link leading out of the start-up directory: refused, nothing made.
      {.name = "OutputLeadsOutside",
       .arguments = {"-n", "10", "-o", "ulos/b.txt"},
       .fault =
           [](RunDirectory& dir) {
             std::filesystem::create_directory_symlink(std::filesystem::temp_directory_path(),
                                                       dir / "ulos");
             return std::string();
           },
       .exitCode = 1,
       .err = "quillborrow: ulos/b.txt: Leads outside the start-up directory (Path/File access "
              "error, error 75)\n",
       .check =
           [](const BatchRunResult& run) {
             EXPECT_EQ(run.result.out, "");
             EXPECT_FALSE(
                 std::filesystem::exists(std::filesystem::temp_directory_path() / "b.txt"));
           }},
      {.name = "FullDiskUnderOutput",
       .arguments = {"-n", "100000", "-o", "b.txt"},
       .setup =
           [] {
             ::signal(SIGXFSZ, SIG_IGN);
             const rlimit size{64 * 512, 64 * 512};
             ::setrlimit(RLIMIT_FSIZE, &size);
           },
       .exitCode = 1,
       .err = "quillborrow: b.txt: File too large (Disk full, error 61)\n",
       .check =
           [](const BatchRunResult& run) {
             EXPECT_EQ(run.result.out, "");
             EXPECT_EQ(testing_support::fileSize(run.dir / "b.txt"), 64u * 512u);
           }},
      {.name = "FullStandardOutput",
       .arguments = {"-n", "100000"},
       .setup =
           [] {
             const int full = ::open("/dev/full", O_WRONLY);
             ::dup2(full, 1);
           },
       .exitCode = 1,
       .err = "quillborrow: standard output: No space left on device\n"},
      // `quillborrow -n ... | head -n 1`: the run ends by the broken pipe, quietly, as a
      // pipeline's writer does; where SIGPIPE is ignored, with one line.
      {.name = "ReaderLeaves",
       .arguments = {"-n", "16777215"},
       .readerLeaves = true,
       .exitCode = 128 + SIGPIPE,
       .check =
           [](const BatchRunResult& run) {
             EXPECT_NE(run.result.out.find('\n'), std::string::npos);
           }},
      {.name = "ReaderLeavesWithSigpipeIgnored",
       .arguments = {"-n", "16777215"},
       .setup =
           [] {
             inLocale("C.UTF-8")();
             ::signal(SIGPIPE, SIG_IGN);
           },
       .readerLeaves = true,
       .exitCode = 1,
       .err = "quillborrow: standard output: Broken pipe\n"},
      // A locale of another character set (made for the test where the system has the
      // locales' sources): the letters as its bytes.
      {.name = "CountInLatin1",
       .arguments = {"-n", "300", "--seed", "12345"},
       .setup =
           [] {
             char here[4096];
             if (::getcwd(here, sizeof here) == nullptr) ::_exit(121);
             inLocale("fi_FI.ISO-8859-1", std::string(here) + "/locales")();
           },
       .fault =
           [](RunDirectory& dir) {
             std::filesystem::create_directory(dir / "locales");
             const std::string made = "localedef -i fi_FI -f ISO-8859-1 '" + dir / "locales" +
                                      "/fi_FI.ISO-8859-1' > /dev/null 2>&1";
             return std::system(made.c_str()) == 0
                        ? std::string()
                        : "no Latin-1 locale can be made here (localedef and the locales "
                          "package)";
           },
       .check =
           [](const BatchRunResult& run) {
             const ChildResult utf8 = runBatch(run.dir, {"-n", "300", "--seed", "12345"});
             EXPECT_EQ(converted(utf8.out, "UTF-8", "ISO-8859-1"), run.result.out);
             EXPECT_NE(run.result.out.find('\xe4'), std::string::npos);
             expectSentenceLines(run.result.out, "ISO-8859-1", 300);
           }},
      // Entries with control bytes (a terminal's escapes, a bell, DEL, a quoted line end): each
      // byte as the glyph the screen shows, in the locale's set, one line a sentence; the file
      // keeps the bytes.
      {.name = "ControlBytesAsGlyphsInUtf8",
       .arguments = {"-n", "3"},
       .fault = kHostileLists,
       .check =
           [](const BatchRunResult& run) {
             const std::string line =
                 "Evil\u2190[?25l\u2190]2;pwned\u2022\u2302 tekee \u266a\u25d9A\u266a\u25d9B "
                 "milloin\u25b2 missa\u25cb\n";
             EXPECT_EQ(run.result.out, line + line + line);
             expectFileKeepsTheBytes(run);
           }},
      {.name = "ControlBytesAsGlyphsInTheCLocale",
       .arguments = {"-n", "3"},
       .setup = inLocale("C"),
       .fault = kHostileLists,
       .check =
           [](const BatchRunResult& run) {
             const std::string line = "Evil<[?25l<]2;pwned*^ tekee *#A*#B milloin^ missao\n";
             EXPECT_EQ(run.result.out, line + line + line);
           }},
  };
  return cases;
}

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class BatchProcess : public testing::TestWithParam<BatchCase> {};

// The program's run for a case: to its end, or with the reader of its output gone after the
// first line.
ChildResult runCase(const RunDirectory& dir, const BatchCase& c) {
  if (!c.readerLeaves) return runBatch(dir, c.arguments, c.setup, c.time);
  ChildOptions options;
  options.arguments = c.arguments;
  options.setup = c.setup;
  options.output = ChildOutput::pipe;
  testing_support::Child child(dir.path(), options);
  // One read at a time (draining the pipe would read along with the program to its end).
  std::string first;
  EXPECT_TRUE(child.readFirstLine(first, 30s));
  child.closeOutput();
  ChildResult result = child.wait(30s);
  result.out = first + result.out;
  return result;
}

TEST_P(BatchProcess, Runs) {
  const BatchCase& c = GetParam();
  RunDirectory dir;
  if (c.fault) REQUIRE_TOOL(c.fault(dir));
  const BatchRunResult run{dir, runCase(dir, c)};
  ASSERT_FALSE(run.result.timedOut);
  EXPECT_TRUE(run.result.exited);
  EXPECT_EQ(run.result.exitCode, c.exitCode) << run.result.err;
  EXPECT_EQ(run.result.err, c.err);
  if (c.check) c.check(run);
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchProcess, testing::ValuesIn(batchCases()),
                         [](const testing::TestParamInfo<BatchCase>& param) {
                           return std::string(param.param.name);
                         });

// At a terminal the batch mode writes its lines as any command does: no screen is drawn, no
// mode is set, and the terminal is as it was afterwards.
TEST(BatchProcessAtATerminal, WritesPlainLinesAndLeavesTheTerminalAlone) {
  RunDirectory dir;
  testing_support::PtyChild child(dir.path(), 24, 80,
                                  {{"-n", "5", "--seed", "12345"}, {"LC_ALL=C.UTF-8"}});
  const ChildResult result = child.wait(20s);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(child.stty(), child.sttyBefore());
  // The terminal's own output processing makes each line end CR LF.
  std::string lines = child.screenBytes();
  for (std::size_t at; (at = lines.find("\r\n")) != std::string::npos;) lines.replace(at, 2, "\n");
  EXPECT_EQ(lines, runBatch(dir, {"-n", "5", "--seed", "12345"}).out);
  EXPECT_EQ(child.screenBytes().find('\x1b'), std::string::npos);
}

}  // namespace
