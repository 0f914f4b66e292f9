// Faults of the host on the built program: a full disk, files that cannot be written or read,
// stop signals in the middle of a long generation (also on a terminal), and a standard output
// that is closed or whose reader goes away. Nothing generated before the fault may be lost or
// torn, and the program must end on its own.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "process/child_process.h"
#include "process/process_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::Child;
using testing_support::ChildOptions;
using testing_support::ChildOutput;
using testing_support::ChildResult;
using testing_support::echoedSentences;
using testing_support::fileSize;
using testing_support::kFailureMessage;
using testing_support::kGenerating;
using testing_support::kLongRun;
using testing_support::kNotice;
using testing_support::RunDirectory;
using testing_support::sentences;
using testing_support::withoutLineEnds;

// Checks that an interrupted output file holds whole lines, each of them a sentence.
void expectWholeSentenceLines(const std::string& file) {
  bool whole = false;
  const std::vector<std::string> lines = testing_support::splitLines(file, whole);
  EXPECT_TRUE(whole) << "the file ends inside a line";
  EXPECT_FALSE(lines.empty());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!sentences().isSentence(lines[i])) {
      ADD_FAILURE() << "line " << i + 1 << " of " << lines.size()
                    << " is not a sentence: " << lines[i];
      return;
    }
  }
}

// Waits until the generation has written a few buffers to `path`.
bool generationRunning(const std::string& path) {
  return testing_support::waitUntil([&] { return fileSize(path) >= 8 * 512; }, 30s);
}

// ---------------------------------------------------------------------------------------------
// A full disk: writes come back short under a file-size limit (SIGXFSZ ignored). The screen
// goes to a pipe, which the limit does not touch.

class DiskFull : public testing::TestWithParam<rlim_t> {};

TEST_P(DiskFull, FailsWithDiskFullKeepingTheWholeBuffersWrittenBefore) {
  const rlim_t limit = GetParam();
  RunDirectory dir;
  ChildOptions options;
  options.input = kLongRun;
  options.output = ChildOutput::pipe;
  options.setup = [limit] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit size{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &size);
  };
  Child child(dir.path(), options);
  const ChildResult result = child.wait(60s);
  ASSERT_FALSE(result.timedOut);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.out.find(kFailureMessage), std::string::npos);
  EXPECT_NE(result.err.find("error 61)"), std::string::npos) << result.err;

  const std::string file = testing_support::readFile(dir / "lauseet.txt");
  // Exactly the whole buffers written before the short one: of the short write, which the
  // system took in part when the limit is not a whole number of buffers, nothing is left.
  EXPECT_EQ(file.size(), limit / 512 * 512);
  // What the file holds is what was generated, in order, nothing torn or doubled: it is the
  // beginning of the sentences shown, short of at most the buffer that did not fit and the
  // sentence in progress.
  const std::string written = withoutLineEnds(file);
  const std::string shown = echoedSentences(result.out);
  ASSERT_GE(shown.size(), written.size() - 300);
  EXPECT_EQ(shown.compare(0, std::min(shown.size(), written.size()), written, 0,
                          std::min(shown.size(), written.size())),
            0);
  EXPECT_LE(shown.size(), written.size() + 512);
  bool whole = false;
  const std::vector<std::string> lines = testing_support::splitLines(file, whole);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_TRUE(sentences().isSentence(lines[i])) << "line " << i + 1 << ": " << lines[i];
  }
  std::cout << "[ disk     ] limit " << limit << ": " << lines.size() - 1
            << " whole sentences kept, exit " << result.exitCode << "\n";
}

INSTANTIATE_TEST_SUITE_P(Limits, DiskFull,
                         testing::Values(rlim_t{8 * 512}, rlim_t{64 * 512}, rlim_t{20000}),
                         [](const testing::TestParamInfo<rlim_t>& limit) {
                           return std::to_string(limit.param);
                         });

// ---------------------------------------------------------------------------------------------
// Output files that cannot be written.

// The user `nobody`, when this process may become it (as root); otherwise the reason why not.
struct Unprivileged {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string unavailable;
};

Unprivileged unprivilegedUser() {
  Unprivileged user;
  if (::geteuid() != 0) {
    user.uid = ::geteuid();
    user.gid = ::getegid();
    return user;
  }
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) {
    user.unavailable = "no user nobody to run as";
    return user;
  }
  user.uid = nobody->pw_uid;
  user.gid = nobody->pw_gid;
  // Try it once in a child: switching, then reaching the built program (the build may lie
  // below a directory that only root may enter).
  const pid_t probe = ::fork();
  if (probe == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) {
      ::_exit(1);
    }
    ::_exit(::access(QB_BINARY, X_OK) == 0 ? 0 : 2);
  }
  int status = 0;
  ::waitpid(probe, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 1) {
    user.unavailable = "cannot switch to the user nobody here";
  } else if (WEXITSTATUS(status) != 0) {
    user.unavailable = "the user nobody cannot reach the built program here";
  }
  return user;
}

struct BadOutput {
  const char* name;
  const char* typed;                     // the answer to the file name prompt
  void (*prepare)(const RunDirectory&);  // what the directory holds before the run
  int error;
  bool unprivileged;  // run as a user whom permissions bind
};

const BadOutput kBadOutputs[] = {
    {"ReadOnlyFile", "lukuvain.txt",
     [](const RunDirectory& dir) {
       testing_support::writeFile(dir / "lukuvain.txt", "vanha sisalto\r\n");
       fs::permissions(dir / "lukuvain.txt",
                       fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     },
     75, true},
    {"MissingDirectory", "puuttuva\\lauseet.txt", [](const RunDirectory&) {}, 76, false},
    {"DirectoryAsTheName", "hakemist",
     [](const RunDirectory& dir) { fs::create_directory(dir / "hakemist"); }, 75, false},
    {"DevicePrefix", "lpt1:", [](const RunDirectory&) {}, 68, false},
};

void PrintTo(const BadOutput& bad, std::ostream* os) { *os << bad.name; }

class OutputFileFault : public testing::TestWithParam<BadOutput> {};

TEST_P(OutputFileFault, FailsWithItsErrorBeforeAnySentence) {
  const BadOutput& bad = GetParam();
  RunDirectory dir;
  bad.prepare(dir);
  ChildOptions options;
  options.input = std::string(bad.typed) + "\n10\n\n";
  if (bad.unprivileged) {
    const Unprivileged user = unprivilegedUser();
    if (!user.unavailable.empty()) GTEST_SKIP() << user.unavailable;
    // The user must be able to enter the directory and read the lists (whatever the umask
    // of the checkout); the read-only file stays read-only.
    fs::permissions(dir.path(), fs::perms::all, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      const fs::perms read = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
      const fs::perms enter =
          fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
      fs::permissions(entry.path(), entry.is_directory() ? read | enter : read,
                      fs::perm_options::add);
    }
    options.setup = [user] {
      if (::getuid() == user.uid) return;
      if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) {
        ::_exit(125);
      }
    };
  }
  const auto before = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> entries = before();
  const std::string readOnlyBefore = testing_support::readFile(dir / "lukuvain.txt");

  const ChildResult result = testing_support::runChild(dir.path(), options, 30s);
  ASSERT_FALSE(result.timedOut);
  ASSERT_NE(result.exitCode, 125) << "could not switch user";
  EXPECT_EQ(result.exitCode, 1) << result.err;
  const std::size_t creating = result.out.find(" Creating ");
  ASSERT_NE(creating, std::string::npos) << result.out;
  EXPECT_NE(result.out.find(kFailureMessage, creating), std::string::npos);
  EXPECT_EQ(result.out.find(kGenerating), std::string::npos) << "generation started";
  EXPECT_NE(result.err.find("error " + std::to_string(bad.error) + ")"), std::string::npos)
      << result.err;
  // Nothing was created or changed.
  EXPECT_EQ(before(), entries);
  EXPECT_EQ(testing_support::readFile(dir / "lukuvain.txt"), readOnlyBefore);
}

std::string badOutputName(const testing::TestParamInfo<BadOutput>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Names, OutputFileFault, testing::ValuesIn(kBadOutputs), badOutputName);

// ---------------------------------------------------------------------------------------------
// List files that are not plain files.

TEST(ListFileFault, ADirectoryInPlaceOfAListFailsWithAccessError) {
  RunDirectory dir;
  fs::remove(dir / "kamat/milloin.dat");
  fs::create_directory(dir / "kamat/milloin.dat");
  ChildOptions options;
  options.input = "lauseet.txt\n3\n\n";
  const ChildResult result = testing_support::runChild(dir.path(), options, 30s);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.out.find("   MILLOIN.DAT...\r\n" + kFailureMessage), std::string::npos)
      << result.out;
  EXPECT_NE(result.err.find("error 75)"), std::string::npos) << result.err;
}

// No file handle left for the program: the lists cannot be opened, which is "File not found" for
// an input file, even when the start-up directory itself could not be opened.
TEST(ListFileFault, NoFreeFileHandleFailsAsFileNotFound) {
  if (testing_support::kSanitizedBuild) {
    GTEST_SKIP() << "the sanitizers cannot run without file handles of their own";
  }
  RunDirectory dir;
  ChildOptions options;
  options.input = "lauseet.txt\n3\n\n";
  options.setup = [] {
    const rlimit limit{5, 5};
    ::setrlimit(RLIMIT_NOFILE, &limit);
  };
  const ChildResult result = testing_support::runChild(dir.path(), options, 30s);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.out.find("   KUKA.DAT...\r\n" + kFailureMessage), std::string::npos)
      << result.out;
  EXPECT_NE(result.err.find("error 53)"), std::string::npos) << result.err;
}

// A FIFO list is read to the end its writer makes: one that no writer has opened yet is waited
// for (a stop request ends that wait, tests/process/boundary_process_test.cpp), and one whose
// writer opens it and goes without writing a byte is an empty list.
TEST(ListFileFault, AFifoWhoseWriterWritesNothingIsAnEmptyList) {
  RunDirectory dir;
  const std::string list = dir / "kamat/kohde.dat";
  fs::remove(list);
  ASSERT_EQ(::mkfifo(list.c_str(), 0644), 0);
  ChildOptions options;
  options.input = "lauseet.txt\n0\n\n";
  Child child(dir.path(), options);
  // A writer can open the FIFO once the program holds it open for reading.
  int writer = -1;
  ASSERT_TRUE(testing_support::waitUntil(
      [&] { return (writer = ::open(list.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }, 30s))
      << "the program never opened the list";
  ::close(writer);
  const ChildResult result = child.wait(30s);
  ASSERT_FALSE(result.timedOut) << "waited on after the writer had gone";
  ASSERT_TRUE(result.exited);
  if (result.exitCode == 0) {
    EXPECT_NE(result.out.find("   KOHDE.DAT... OK.     (found 0 words)\r\n"), std::string::npos)
        << result.out;
  } else {
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out.find("   KOHDE.DAT...\r\n" + kFailureMessage), std::string::npos);
    EXPECT_NE(result.err.find("error "), std::string::npos);
  }
}

// ---------------------------------------------------------------------------------------------
// Stop signals in the middle of a long generation.

class StopSignal : public testing::TestWithParam<int> {};

TEST_P(StopSignal, RedirectedRunKeepsEverySentenceGenerated) {
  const int signal = GetParam();
  RunDirectory dir;
  ChildOptions options;
  options.input = kLongRun;
  Child child(dir.path(), options);
  ASSERT_TRUE(generationRunning(dir / "lauseet.txt")) << "the generation did not start";
  child.signal(signal);
  const ChildResult result = child.wait(30s);
  ASSERT_FALSE(result.timedOut) << "did not stop";
  EXPECT_TRUE(result.exited) << "died of the signal";
  EXPECT_EQ(result.exitCode, 128 + signal);

  const std::string file = testing_support::readFile(dir / "lauseet.txt");
  expectWholeSentenceLines(file);
  // Every sentence shown reached the file; the file holds at most the one being shown more.
  const std::string written = withoutLineEnds(file);
  const std::string shown = echoedSentences(result.out);
  EXPECT_FALSE(shown.empty());
  EXPECT_EQ(written.compare(0, shown.size(), shown), 0);
  EXPECT_LE(written.size(), shown.size() + 300);
  std::cout << "[ signal   ] " << signal << ": " << file.size() << " bytes kept\n";
}

TEST_P(StopSignal, OnATerminalKeepsTheSentencesAndPutsTheModesBack) {
  const int signal = GetParam();
  RunDirectory dir;
  testing_support::PtyChild child(dir.path(), 50, 80);
  const std::string before = child.sttyBefore();
  ASSERT_FALSE(before.empty());
  // Keys typed before the program has taken the terminal over may be dropped with the line
  // discipline's input: each answer is typed once its prompt is on the screen.
  const auto showing = [&](const std::string& text) { return child.waitForScreen(text, 30s); };
  ASSERT_TRUE(showing("Tiedosto, johon lauseet tallennetaan")) << child.screenBytes();
  child.type("lauseet.txt\r");
  ASSERT_TRUE(showing("Lauseita generoidaan")) << child.screenBytes();
  child.type("10000000\r");
  const bool running = testing_support::waitUntil(
      [&] {
        child.drain();
        return fileSize(dir / "lauseet.txt") >= 8 * 512;
      },
      30s);
  ASSERT_TRUE(running) << "the generation did not start: " << child.screenBytes();
  ::kill(child.pid(), signal);
  const ChildResult result = child.wait(30s);
  ASSERT_FALSE(result.timedOut) << "did not stop";
  EXPECT_TRUE(result.exited) << "died of the signal";
  EXPECT_EQ(result.exitCode, 128 + signal) << result.err;
  EXPECT_EQ(child.stty(), before);
  expectWholeSentenceLines(testing_support::readFile(dir / "lauseet.txt"));
}

std::string signalName(const testing::TestParamInfo<int>& param) {
  return param.param == SIGTERM ? "SIGTERM" : param.param == SIGHUP ? "SIGHUP" : "SIGINT";
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, testing::Values(SIGTERM, SIGHUP, SIGINT), signalName);

// ---------------------------------------------------------------------------------------------
// Standard output closed, or its reader gone.

TEST(StandardOutputFault, ClosedOutputStillWritesTheWholeFile) {
  RunDirectory dir;
  ChildOptions options;
  options.input = "lauseet.txt\n300\n\n";
  options.output = ChildOutput::closed;
  const ChildResult result = testing_support::runChild(dir.path(), options, 60s);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // The file holds the sentences and the notice, and nothing of the screen.
  bool whole = false;
  const std::vector<std::string> lines =
      testing_support::splitLines(testing_support::readFile(dir / "lauseet.txt"), whole);
  EXPECT_TRUE(whole);
  ASSERT_EQ(lines.size(), 302u);
  for (std::size_t i = 0; i < 300; ++i) {
    EXPECT_TRUE(sentences().isSentence(lines[i])) << "line " << i + 1 << ": " << lines[i];
  }
  EXPECT_EQ(lines[300], "");
  EXPECT_EQ(lines[301], kNotice);
}

// `quillborrow | head -1`: once the reader has gone, the program ends by itself, quietly, and
// the file is closed with the sentences generated so far.
TEST(StandardOutputFault, BrokenPipeEndsTheRunQuietly) {
  RunDirectory dir;
  ChildOptions options;
  options.input = kLongRun;
  options.output = ChildOutput::pipe;
  Child child(dir.path(), options);
  std::string first;
  ASSERT_TRUE(testing_support::waitUntil(
      [&] {
        child.readOutput(first);
        return first.find('\n') != std::string::npos;
      },
      30s));
  ASSERT_TRUE(generationRunning(dir / "lauseet.txt"));
  child.closeOutput();
  const ChildResult result = child.wait(30s);
  ASSERT_FALSE(result.timedOut) << "went on after its reader had gone";
  EXPECT_TRUE(result.exited) << "died of the broken pipe";
  EXPECT_EQ(result.exitCode, 128 + SIGPIPE);
  EXPECT_EQ(result.err, "");
  expectWholeSentenceLines(testing_support::readFile(dir / "lauseet.txt"));
  std::cout << "[ pipe     ] ended after " << result.seconds << " s\n";
}

}  // namespace
