// The host boundary of the built program, tried as a hostile user or a careless caller would:
// names that lead out of the start-up directory, stop signals while the lists load, closed
// standard descriptors, a standard output that cannot be written, two runs writing one file,
// signals the caller told the program to ignore, a file-size limit, names beyond ASCII and
// output to a FIFO. Nothing outside the run directory may change, no failure may pass for
// success, and the program must end on its own.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "process/boundary_programs.h"
#include "process/child_process.h"
#include "process/process_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::Child;
using testing_support::ChildOptions;
using testing_support::ChildOutput;
using testing_support::ChildResult;
using testing_support::fileSize;
using testing_support::kFailureMessage;
using testing_support::kLongRun;
using testing_support::kNoSeccomp;
using testing_support::kNotice;
using testing_support::RunDirectory;
using testing_support::sentences;
using testing_support::Tried;

// How soon after a stop signal the program must have ended: the 100 ms it promises, with room
// for a loaded machine (and, under the sanitizers, for their own work at the exit).
constexpr auto kStopPromise = 100ms;
constexpr auto kStopBound = testing_support::kSanitizedBuild ? 2000ms : 500ms;

// The number of whole sentence lines of a file, which must hold nothing else but, when
// `notice` is set, the notice after them.
std::size_t sentenceLines(const std::string& text, bool notice) {
  bool whole = false;
  std::vector<std::string> lines = testing_support::splitLines(text, whole);
  EXPECT_TRUE(whole) << "the file ends inside a line";
  if (notice) {
    EXPECT_GE(lines.size(), 2u);
    if (lines.size() < 2) return 0;
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_EQ(lines.back(), kNotice);
    lines.resize(lines.size() - 2);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!sentences().isSentence(lines[i])) {
      ADD_FAILURE() << "line " << i + 1 << " is not a sentence: " << lines[i];
      break;
    }
  }
  return lines.size();
}

// Whether the process runs the program (it has left the test's fork behind) and holds `target`
// open itself: a descriptor the fork inherited does not count.
bool holdsOpen(pid_t pid, const std::string& target, Tried tried = Tried::kernelLookup) {
  if (!testing_support::runsProgram(pid, testing_support::executableOf(tried))) return false;
  std::error_code error;
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    std::error_code linkError;
    if (fs::read_symlink(entry.path(), linkError).string() == target) return true;
  }
  return false;
}

// Whether the process is still running (without reaping it).
bool running(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

// The entries of a directory and their contents, to see that nothing in it changed.
std::vector<std::string> snapshot(const fs::path& dir) {
  std::vector<std::string> seen;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    seen.push_back(entry.path().string() + "=" +
                   (entry.is_regular_file() ? testing_support::readFile(entry.path()) : "<dir>"));
  }
  std::sort(seen.begin(), seen.end());
  return seen;
}

// The names of the entries that differ between two snapshots (empty when nothing changed).
std::vector<std::string> changes(const std::vector<std::string>& before,
                                 const std::vector<std::string>& after) {
  std::vector<std::string> differing;
  std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                std::back_inserter(differing));
  for (std::string& entry : differing) entry.resize(entry.find('='));
  differing.erase(std::unique(differing.begin(), differing.end()), differing.end());
  return differing;
}

// ---------------------------------------------------------------------------------------------
// Names that lead out of the start-up directory, each beside a decoy outside it.

struct Escape {
  const char* name;
  const char* typed;
  std::function<void(const std::string& run, const std::string& outside)> plant;
  const char* written;  // the file that gets the sentences, or nullptr when the name is refused
};

const Escape kEscapes[] = {
    {"SymlinkedFile", "out.txt",
     [](const std::string& run, const std::string& outside) {
       fs::create_symlink(outside + "/target.txt", run + "/out.txt");
     },
     nullptr},
    {"SymlinkedFolder", "sub\\x.txt",
     [](const std::string& run, const std::string& outside) {
       fs::create_directory_symlink(outside, run + "/sub");
     },
     nullptr},
    {"SymlinkedKamat", "kamat\\x.txt",
     [](const std::string& run, const std::string& outside) {
       fs::rename(run + "/kamat", outside + "/kamat");
       fs::create_directory_symlink(outside + "/kamat", run + "/kamat");
     },
     nullptr},
    {"LinkDifferingInCase", "out.txt",
     [](const std::string& run, const std::string& outside) {
       fs::create_symlink(outside + "/target.txt", run + "/Out.txt");
     },
     nullptr},
    {"DanglingLink", "out.txt",
     [](const std::string& run, const std::string& outside) {
       fs::create_symlink(outside + "/new.txt", run + "/out.txt");
     },
     nullptr},
    {"LinkStayingInside", "out.txt",
     [](const std::string& run, const std::string&) {
       fs::create_directory(run + "/real");
       testing_support::writeFile(run + "/real/kept.txt", "old contents\r\n");
       fs::create_symlink("real/kept.txt", run + "/out.txt");
     },
     "real/kept.txt"},
};

void PrintTo(const Escape& escape, std::ostream* os) { *os << escape.name; }

// A run that names `typed` as its output and asks for five sentences, by the program `tried`.
ChildResult runNaming(const std::string& dir, const std::string& typed, Tried tried) {
  ChildOptions options;
  options.input = typed + "\n5\n\n";
  testing_support::startAs(tried, options);
  return testing_support::runChild(dir, options, 30s);
}

// A test tried on each program.
class ProgramTried : public testing::TestWithParam<Tried> {
 protected:
  // A run answering `answers`, by the program tried.
  Child start(const RunDirectory& dir, const std::string& answers) {
    ChildOptions options;
    options.input = answers;
    testing_support::startAs(GetParam(), options);
    return Child(dir.path(), options);
  }
};

// Each attempt by every program tried.
class EscapeAttempt : public testing::TestWithParam<std::tuple<Escape, Tried>> {};

TEST_P(EscapeAttempt, NothingOutsideTheRunDirectoryChanges) {
  const Escape& escape = std::get<0>(GetParam());
  const Tried tried = std::get<1>(GetParam());
  RunDirectory dir;
  const std::string outside = testing_support::makeTempDirectory();
  testing_support::writeFile(outside + "/target.txt", "decoy\r\n");
  escape.plant(dir.path(), outside);
  const std::vector<std::string> before = snapshot(outside);

  const ChildResult result = runNaming(dir.path(), escape.typed, tried);
  ASSERT_FALSE(result.timedOut);
  if (result.exitCode == kNoSeccomp) {
    fs::remove_all(outside);
    GTEST_SKIP() << "cannot take openat2 away here (no seccomp filters)";
  }
  EXPECT_EQ(snapshot(outside), before) << "the decoy or its folder changed";
  if (escape.written == nullptr) {
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out.find(kFailureMessage), std::string::npos);
    EXPECT_NE(result.err.find("(Path/File access error, error 75)\n"), std::string::npos)
        << result.err;
  } else {
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(sentenceLines(testing_support::readFile(dir / escape.written), true), 5u);
  }
  std::cout << "[ escape   ] " << escape.name << testing_support::triedNote(tried) << ": exit "
            << result.exitCode << ", "
            << (result.err.empty() ? std::string("no diagnostic\n") : result.err);
  fs::remove_all(outside);
}

std::string escapeName(const testing::TestParamInfo<std::tuple<Escape, Tried>>& param) {
  return std::string(std::get<0>(param.param).name) +
         testing_support::triedSuffix(std::get<1>(param.param));
}

INSTANTIATE_TEST_SUITE_P(Names, EscapeAttempt,
                         testing::Combine(testing::ValuesIn(kEscapes),
                                          testing::ValuesIn(testing_support::triedPrograms())),
                         escapeName);

// ---------------------------------------------------------------------------------------------
// Names inside the start-up directory whose data lives outside it: a hard link, a block
// device, a mount. Each is refused with error 75 and a reason that says which, before anything
// is written or cut; nothing inside the run directory or outside it changes.

// What a test has to undo at its end (mounts, loop devices), last first.
struct Undo {
  std::vector<std::function<void()>> steps;
  ~Undo() {
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) (*it)();
  }
};

// The first line a shell command prints, or empty when it fails.
std::string shellLine(const std::string& command) {
  std::string line;
  if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[512];
    if (std::fgets(buffer, sizeof buffer, pipe) != nullptr) line = buffer;
    if (::pclose(pipe) != 0) line.clear();
  }
  while (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

struct Alias {
  const char* name;
  const char* typed;
  // Plants the alias in `run`, leading to `outside`: empty, or why it cannot be made here.
  std::function<std::string(const std::string& run, const std::string& outside, Undo& undo)> plant;
  const char* reason;
};

// A bind mount of `from` at `to`, undone at the end.
std::string bindMount(const std::string& from, const std::string& to, Undo& undo) {
  if (std::string refusal = testing_support::privateMounts(); !refusal.empty()) return refusal;
  if (::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    return "cannot bind-mount: " + std::string(std::strerror(errno));
  }
  undo.steps.push_back([to] { ::umount2(to.c_str(), MNT_DETACH); });
  return {};
}

const Alias kAliases[] = {
    {"HardLinkToAnOutsideFile", "hl.txt",
     [](const std::string& run, const std::string& outside, Undo&) {
       fs::create_hard_link(outside + "/target.txt", run + "/hl.txt");
       return std::string();
     },
     "Has other names (hard links)"},
    {"HardLinkInsideAFolder", "sub\\HL.TXT",
     [](const std::string& run, const std::string& outside, Undo&) {
       fs::create_directory(run + "/sub");
       fs::create_hard_link(outside + "/target.txt", run + "/sub/hl.txt");
       return std::string();
     },
     "Has other names (hard links)"},
    {"BlockDevice", "levy.txt",
     [](const std::string& run, const std::string& outside, Undo& undo) {
       if (::geteuid() != 0) return std::string("making device nodes needs root");
       testing_support::writeFile(outside + "/image", std::string(64 * 1024, '\0'));
       const std::string device = shellLine("losetup -f --show '" + outside + "/image'");
       if (device.empty()) return std::string("no free loop device (losetup)");
       undo.steps.push_back([device] { shellLine("losetup -d '" + device + "'"); });
       struct stat st {};
       if (::stat(device.c_str(), &st) != 0 ||
           ::mknod((run + "/levy.txt").c_str(), S_IFBLK | 0600, st.st_rdev) != 0) {
         return "cannot make a block device node: " + std::string(std::strerror(errno));
       }
       return std::string();
     },
     "A block device"},
    {"BindMountedFolder", "ulos\\x.txt",
     [](const std::string& run, const std::string& outside, Undo& undo) {
       fs::create_directory(run + "/ulos");
       return bindMount(outside, run + "/ulos", undo);
     },
     "On another mount"},
    {"BindMountedFile", "out.txt",
     [](const std::string& run, const std::string& outside, Undo& undo) {
       testing_support::writeFile(run + "/out.txt", "");
       return bindMount(outside + "/target.txt", run + "/out.txt", undo);
     },
     "On another mount"},
    {"OtherFileSystemMounted", "levy\\x.txt",
     [](const std::string& run, const std::string&, Undo& undo) {
       if (std::string refusal = testing_support::privateMounts(); !refusal.empty()) {
         return refusal;
       }
       const std::string point = run + "/levy";
       fs::create_directory(point);
       if (::mount("tmpfs", point.c_str(), "tmpfs", 0, "size=1m") != 0) {
         return "cannot mount a tmpfs: " + std::string(std::strerror(errno));
       }
       undo.steps.push_back([point] { ::umount2(point.c_str(), MNT_DETACH); });
       return std::string();
     },
     "On another mount"},
};

void PrintTo(const Alias& alias, std::ostream* os) { *os << alias.name; }

// Each by every program tried.
class AliasAttempt : public testing::TestWithParam<std::tuple<Alias, Tried>> {};

TEST_P(AliasAttempt, IsRefusedAndNothingChanges) {
  const Alias& alias = std::get<0>(GetParam());
  const Tried tried = std::get<1>(GetParam());
  RunDirectory dir;
  const std::string outside = testing_support::makeTempDirectory();
  testing_support::writeFile(outside + "/target.txt", "decoy\r\n");
  std::string skip;
  {
    Undo undo;
    skip = alias.plant(dir.path(), outside, undo);
    if (skip.empty()) {
      const std::vector<std::string> outsideBefore = snapshot(outside);
      const std::vector<std::string> runBefore = snapshot(dir.path());
      const ChildResult result = runNaming(dir.path(), alias.typed, tried);
      ASSERT_FALSE(result.timedOut);
      if (result.exitCode == kNoSeccomp) {
        skip = "cannot take openat2 away here (no seccomp filters)";
      } else {
        EXPECT_EQ(changes(outsideBefore, snapshot(outside)), std::vector<std::string>{});
        EXPECT_EQ(changes(runBefore, snapshot(dir.path())), std::vector<std::string>{});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.out.find(kFailureMessage), std::string::npos);
        EXPECT_TRUE(result.err.ends_with(": " + std::string(alias.reason) +
                                         " (Path/File access error, error 75)\n"))
            << result.err;
        std::cout << "[ alias    ] " << alias.name << testing_support::triedNote(tried) << ": "
                  << result.err;
      }
    }
  }
  fs::remove_all(outside);
  if (!skip.empty()) GTEST_SKIP() << skip;
}

std::string aliasName(const testing::TestParamInfo<std::tuple<Alias, Tried>>& param) {
  return std::string(std::get<0>(param.param).name) +
         testing_support::triedSuffix(std::get<1>(param.param));
}

INSTANTIATE_TEST_SUITE_P(Names, AliasAttempt,
                         testing::Combine(testing::ValuesIn(kAliases),
                                          testing::ValuesIn(testing_support::triedPrograms())),
                         aliasName);

// ---------------------------------------------------------------------------------------------
// Stop signals while a list loads that never ends by itself.

struct EndlessList {
  const char* name;
  // Puts the endless list in place of kamat/kuka.dat; returns a descriptor to keep open
  // meanwhile (or -1).
  std::function<int(const std::string& list)> plant;
  int signal;
};

const EndlessList kEndlessLists[] = {
    {"DevZeroSigterm",
     [](const std::string& list) {
       fs::remove(list);
       fs::create_symlink("/dev/zero", list);
       return -1;
     },
     SIGTERM},
    {"SilentFifoSighup",
     [](const std::string& list) {
       fs::remove(list);
       if (::mkfifo(list.c_str(), 0644) != 0) return -1;
       return ::open(list.c_str(), O_RDWR | O_CLOEXEC);  // a writer that never writes
     },
     SIGHUP},
    // No writer at all: the load waits for one, as long as the stop request lets it.
    {"FifoWithoutWriterSigterm",
     [](const std::string& list) {
       fs::remove(list);
       ::mkfifo(list.c_str(), 0644);
       return -1;
     },
     SIGTERM},
    {"SparseTwoGigabytesSigint",
     [](const std::string& list) {
       fs::resize_file(list, std::uintmax_t{2} << 30);
       return -1;
     },
     SIGINT},
};

void PrintTo(const EndlessList& list, std::ostream* os) { *os << list.name; }

class StopWhileLoading : public testing::TestWithParam<EndlessList> {};

TEST_P(StopWhileLoading, EndsSoonWithTheSignalsCode) {
  const EndlessList& endless = GetParam();
  RunDirectory dir;
  const std::string list = dir / "kamat/kuka.dat";
  const int held = endless.plant(list);
  const std::string opened = fs::canonical(list).string();
  ChildOptions options;
  options.input = "lauseet.txt\n3\n\n";
  Child child(dir.path(), options);
  ASSERT_TRUE(testing_support::waitUntil([&] { return holdsOpen(child.pid(), opened); }, 30s))
      << "the list was never opened";
  std::this_thread::sleep_for(50ms);  // well into the reading
  const auto signalled = std::chrono::steady_clock::now();
  child.signal(endless.signal);
  const ChildResult result = child.wait(60s);
  const auto took = std::chrono::steady_clock::now() - signalled;
  if (held >= 0) ::close(held);
  ASSERT_FALSE(result.timedOut) << "did not stop";
  EXPECT_TRUE(result.exited) << "died of the signal";
  EXPECT_EQ(result.exitCode, 128 + endless.signal);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, testing_support::kStartupScreen + "   KUKA.DAT...");
  EXPECT_LT(took, kStopBound) << "promised within " << kStopPromise.count() << " ms";
  EXPECT_FALSE(fs::exists(dir / "lauseet.txt"));
  std::cout << "[ loading  ] " << endless.name << ": stopped after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms, exit "
            << result.exitCode << "\n";
}

std::string endlessName(const testing::TestParamInfo<EndlessList>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Lists, StopWhileLoading, testing::ValuesIn(kEndlessLists), endlessName);

// A FIFO as a word list whose writer comes only after the program has opened it: the load
// waits for the writer and reads what it writes (no writer yet is no empty list), in the
// dialogue (kamat/) and in the batch mode (--lists).
class FifoList : public ProgramTried {};

TEST_P(FifoList, WaitsForAWriterThatComesLater) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string input;
    const char* list;
  } cases[] = {
      {"dialogue", {}, "lauseet.txt\n3\n\n", "kamat/kuka.dat"},
      {"batch mode", {"-n", "3", "--lists", "omat"}, "", "omat/kuka.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunDirectory dir;
    fs::copy(dir / "kamat", dir / "omat");
    const std::string list = dir / c.list;
    fs::remove(list);
    ASSERT_EQ(::mkfifo(list.c_str(), 0644), 0);
    const std::string opened = fs::canonical(list).string();
    ChildOptions options;
    options.input = c.input;
    options.arguments = c.arguments;
    testing_support::startAs(GetParam(), options);
    Child child(dir.path(), options);
    // Node's open of a FIFO waits for a writer inside the open, before the descriptor is the
    // program's; the native program holds it open and waits in its read.
    if (GetParam() != Tried::node) {
      ASSERT_TRUE(testing_support::waitUntil(
          [&] { return holdsOpen(child.pid(), opened) || !running(child.pid()); }, 30s));
    }
    std::this_thread::sleep_for(300ms);  // the program has found no writer by now
    ASSERT_TRUE(running(child.pid())) << "took the FIFO without a writer for an empty list";
    {
      int writer = -1;
      ASSERT_TRUE(testing_support::waitUntil(
          [&] { return (writer = ::open(list.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; },
          30s))
          << "the program does not open the FIFO for reading";
      const std::string entries = "AAA\r\nBBB\r\n";
      EXPECT_EQ(::write(writer, entries.data(), entries.size()),
                static_cast<ssize_t>(entries.size()));
      ::close(writer);
    }
    const ChildResult result = child.wait(30s);
    ASSERT_FALSE(result.timedOut) << "went on waiting after the writer had gone";
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string text =
        c.arguments.empty() ? testing_support::readFile(dir / "lauseet.txt") : result.out;
    bool whole = false;
    std::vector<std::string> lines = testing_support::splitLines(text, whole);
    if (c.arguments.empty()) {
      ASSERT_EQ(lines.size(), 5u) << text;  // and the notice after an empty line
      lines.resize(3);
    } else {
      // The batch mode's lines end with LF alone.
      lines.clear();
      for (std::size_t at = 0, end = 0; (end = text.find('\n', at)) != std::string::npos;
           at = end + 1) {
        lines.push_back(text.substr(at, end - at));
      }
    }
    ASSERT_EQ(lines.size(), 3u) << text;
    for (const std::string& line : lines) {
      EXPECT_TRUE(line.starts_with("AAA ") || line.starts_with("BBB ")) << line;
    }
  }
}

TEST(StopWhileLoading, OnATerminalPutsTheModesBack) {
  RunDirectory dir;
  const std::string list = dir / "kamat/kuka.dat";
  fs::remove(list);
  fs::create_symlink("/dev/zero", list);
  testing_support::PtyChild child(dir.path(), 50, 80);
  ASSERT_FALSE(child.sttyBefore().empty());
  ASSERT_TRUE(testing_support::waitUntil(
      [&] {
        child.drain();
        return holdsOpen(child.pid(), "/dev/zero");
      },
      30s));
  const auto signalled = std::chrono::steady_clock::now();
  ::kill(child.pid(), SIGTERM);
  const ChildResult result = child.wait(60s);
  const auto took = std::chrono::steady_clock::now() - signalled;
  ASSERT_FALSE(result.timedOut);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exitCode, 128 + SIGTERM);
  EXPECT_EQ(child.stty(), child.sttyBefore());
  EXPECT_LT(took, kStopBound);
}

// A reader of standard output that stops reading (a pager waiting for a key) must not hold up a
// stop request: what it does not take is dropped.
class StopWhileWriting : public testing::TestWithParam<Tried> {};

TEST_P(StopWhileWriting, AReaderThatTakesNothingDoesNotHoldUpTheEnd) {
  RunDirectory dir;
  ChildOptions options;
  options.input = kLongRun;
  options.output = ChildOutput::pipe;  // read by nobody until the end
  testing_support::startAs(GetParam(), options);
  Child child(dir.path(), options);
  const std::string path = dir / "lauseet.txt";
  // Blocked on the full pipe: the file no longer grows.
  std::uintmax_t size = 0;
  ASSERT_TRUE(testing_support::waitUntil(
      [&] {
        const std::uintmax_t before = fileSize(path);
        std::this_thread::sleep_for(100ms);
        size = fileSize(path);
        return size > 0 && size == before;
      },
      30s));
  const auto signalled = std::chrono::steady_clock::now();
  child.signal(SIGTERM);
  ASSERT_TRUE(testing_support::waitUntil([&] { return !running(child.pid()); }, 30s));
  const auto took = std::chrono::steady_clock::now() - signalled;
  const ChildResult result = child.wait(5s);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exitCode, 128 + SIGTERM);
  EXPECT_EQ(result.err, "");
  EXPECT_LT(took, kStopBound) << "promised within " << kStopPromise.count() << " ms";
  const std::string text = testing_support::readFile(path);
  EXPECT_GE(text.size(), size);
  EXPECT_TRUE(text.ends_with("\r\n"));
  std::cout << "[ stalled  ]" << testing_support::triedNote(GetParam()) << " stopped after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms with "
            << text.size() << " bytes in the file\n";
}

// ---------------------------------------------------------------------------------------------
// Standard descriptors closed by the caller.

struct ClosedStreams {
  const char* name;
  std::vector<int> closed;
  int exitCode;
  std::string err;
  bool fileWritten;
};

const ClosedStreams kClosedStreams[] = {
    // Input that has ended: the first question is never answered.
    {"Input", {0}, 1, "quillborrow: standard input: Input past end of file (error 62)\n", false},
    {"OutputAndError", {1, 2}, 0, "", true},
    {"All", {0, 1, 2}, 1, "", false},
};

void PrintTo(const ClosedStreams& streams, std::ostream* os) { *os << streams.name; }

class ClosedDescriptors : public testing::TestWithParam<ClosedStreams> {};

TEST_P(ClosedDescriptors, ReadAsEndedOrWrittenToNowhere) {
  const ClosedStreams& streams = GetParam();
  RunDirectory dir;
  ChildOptions options;
  options.input = "lauseet.txt\n300\n\n";
  const std::vector<int> closed = streams.closed;
  options.setup = [closed] {
    for (int fd : closed) ::close(fd);
  };
  const ChildResult result = testing_support::runChild(dir.path(), options, 30s);
  ASSERT_FALSE(result.timedOut) << "hung";
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exitCode, streams.exitCode) << result.err;
  EXPECT_EQ(result.err, streams.err);
  if (streams.fileWritten) {
    EXPECT_EQ(sentenceLines(testing_support::readFile(dir / "lauseet.txt"), true), 300u);
  } else {
    EXPECT_FALSE(fs::exists(dir / "lauseet.txt"));
  }
}

std::string closedName(const testing::TestParamInfo<ClosedStreams>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Streams, ClosedDescriptors, testing::ValuesIn(kClosedStreams), closedName);

// ---------------------------------------------------------------------------------------------
// A standard output that refuses the screen text: the run goes on, then fails with one line.

struct RefusingOutput {
  const char* name;
  const char* count;
  std::function<void()> setup;
  std::string err;
};

const RefusingOutput kRefusingOutputs[] = {
    {"DevFull", "1000",
     [] {
       const int full = ::open("/dev/full", O_WRONLY);
       if (full < 0 || ::dup2(full, 1) != 1) ::_exit(124);
       ::close(full);
     },
     "quillborrow: standard output: No space left on device\n"},
    // A limit that the screen text passes and the output file (the notice alone) does not.
    {"FileSizeLimit", "0",
     [] {
       const rlimit size{512, 512};
       ::setrlimit(RLIMIT_FSIZE, &size);
     },
     "quillborrow: standard output: File too large\n"},
    // A reader that has gone, where the caller ignored SIGPIPE: no stop request, a failure.
    {"BrokenPipeWithSigpipeIgnored", "1000",
     [] {
       int ends[2] = {-1, -1};
       if (::pipe(ends) != 0 || ::dup2(ends[1], 1) != 1) ::_exit(124);
       ::close(ends[0]);
       ::close(ends[1]);
       ::signal(SIGPIPE, SIG_IGN);
     },
     "quillborrow: standard output: Broken pipe\n"},
};

void PrintTo(const RefusingOutput& output, std::ostream* os) { *os << output.name; }

class StandardOutputRefused : public testing::TestWithParam<RefusingOutput> {};

TEST_P(StandardOutputRefused, TheFileIsWrittenWholeAndTheRunFails) {
  const RefusingOutput& output = GetParam();
  RunDirectory dir;
  ChildOptions options;
  options.input = "lauseet.txt\n" + std::string(output.count) + "\n\n";
  options.setup = output.setup;
  const ChildResult result = testing_support::runChild(dir.path(), options, 60s);
  ASSERT_FALSE(result.timedOut);
  ASSERT_NE(result.exitCode, 124) << "could not set up standard output";
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, output.err);
  EXPECT_EQ(sentenceLines(testing_support::readFile(dir / "lauseet.txt"), true),
            static_cast<std::size_t>(std::stoul(output.count)));
}

std::string refusingName(const testing::TestParamInfo<RefusingOutput>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Outputs, StandardOutputRefused, testing::ValuesIn(kRefusingOutputs),
                         refusingName);

// ---------------------------------------------------------------------------------------------
// Two runs naming one file: the second is refused and the first one's file is left alone.

TEST(TwoWriters, TheSecondIsRefusedBeforeTheFirstsFileIsTouched) {
  RunDirectory dir;
  ChildOptions first;
  first.input = "same.txt\n10000000\n\n";
  first.output = ChildOutput::pipe;
  Child running(dir.path(), first);
  const std::string path = dir / "same.txt";
  ASSERT_TRUE(testing_support::waitUntil([&] { return fileSize(path) >= 64 * 512; }, 30s));

  ChildOptions second;
  second.input = "SAME.TXT\n3\n\n";
  const ChildResult refused = testing_support::runChild(dir.path(), second, 30s);
  const std::uintmax_t sizeAfter = fileSize(path);
  ASSERT_FALSE(refused.timedOut);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err,
            "quillborrow: same.txt: Locked by another writer (Permission denied, error 70)\n");
  EXPECT_EQ(refused.out.find(" Now generating...."), std::string::npos);

  running.signal(SIGTERM);
  const ChildResult stopped = running.wait(30s);
  ASSERT_FALSE(stopped.timedOut);
  EXPECT_EQ(stopped.exitCode, 128 + SIGTERM);
  const std::string text = testing_support::readFile(path);
  EXPECT_GE(text.size(), sizeAfter);  // it grew on, never cut
  EXPECT_EQ(text.find('\0'), std::string::npos);
  const std::size_t lines = sentenceLines(text, false);
  std::cout << "[ writers  ] second exit " << refused.exitCode << "; first kept " << lines
            << " whole sentences, " << text.size() << " bytes\n";
}

// Other writers of the output file: standard output redirected to it, a holder of either kind
// of lock, and the program itself, which read the file as a word list. Each is refused with
// error 70 before the file is cut.

// How the other writer holds the file.
enum class Hold { none, wholeFileLock, recordLock };

struct OtherWriter {
  const char* name;
  const char* typed;
  // Makes the files of the run directory that the other writer needs.
  std::function<void(const std::string& run)> plant;
  Hold hold;  // of held.txt, by this process
  // The standard stream redirected to a file in the run directory (`redirectedFile`, opened
  // with `redirectedFlags`), or nullptr for the usual ones.
  int redirected;
  const char* redirectedFile;
  int redirectedFlags;
  const char* err;
};

// An exclusive lock of the kind asked for on the file, taken by this process: the descriptor,
// which keeps it (a record lock goes as soon as this process closes any descriptor of the file).
int heldWith(const std::string& path, Hold hold) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  if (hold == Hold::wholeFileLock && ::flock(fd, LOCK_EX) == 0) return fd;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (hold == Hold::recordLock && ::fcntl(fd, F_SETLK, &lock) == 0) return fd;
  ::close(fd);
  return -1;
}

const auto kFileToHold = [](const std::string& run) {
  testing_support::writeFile(run + "/held.txt", "kept\r\n");
};
const auto kNothing = [](const std::string&) {};

// The answers of a run naming `name` as its output and asking for five sentences, as a file.
const auto kAnswersNaming = [](const char* name) {
  return [name](const std::string& run) {
    testing_support::writeFile(run + "/" + name, std::string(name) + "\n5\n\n");
  };
};

const OtherWriter kOtherWriters[] = {
    {"StandardOutputsFile", "o.txt",
     [](const std::string& run) { testing_support::writeFile(run + "/o.txt", ""); }, Hold::none,
     STDOUT_FILENO, "o.txt", O_TRUNC,
     "quillborrow: o.txt: The file standard output goes to (Permission denied, error 70)\n"},
    {"StandardOutputAppendedTo", "O.TXT",
     [](const std::string& run) { testing_support::writeFile(run + "/o.txt", "before\r\n"); },
     Hold::none, STDOUT_FILENO, "o.txt", O_APPEND,
     "quillborrow: o.txt: The file standard output goes to (Permission denied, error 70)\n"},
    // The line on standard error goes to the file itself, after what it held.
    {"StandardErrorsFile", "e.txt",
     [](const std::string& run) { testing_support::writeFile(run + "/e.txt", "before\r\n"); },
     Hold::none, STDERR_FILENO, "e.txt", O_APPEND,
     "quillborrow: e.txt: The file standard error goes to (Permission denied, error 70)\n"},
    // The answers themselves come from the file named.
    {"StandardInputsFile", "a.txt", kAnswersNaming("a.txt"), Hold::none, STDIN_FILENO, "a.txt", 0,
     "quillborrow: a.txt: The file standard input comes from (Permission denied, error 70)\n"},
    {"FlockHolder", "held.txt", kFileToHold, Hold::wholeFileLock, -1, nullptr, 0,
     "quillborrow: held.txt: Locked by another writer (Permission denied, error 70)\n"},
    {"RecordLockHolder", "held.txt", kFileToHold, Hold::recordLock, -1, nullptr, 0,
     "quillborrow: held.txt: Locked by another writer (Permission denied, error 70)\n"},
    {"LoadedList", "kamat\\kuka.dat", kNothing, Hold::none, -1, nullptr, 0,
     "quillborrow: kamat/kuka.dat: Read as input by this run (Permission denied, error 70)\n"},
    // 8.3 cuts the extension to "dat".
    {"LoadedListCutTo83", "KAMAT\\KUKA.DATXYZ", kNothing, Hold::none, -1, nullptr, 0,
     "quillborrow: kamat/kuka.dat: Read as input by this run (Permission denied, error 70)\n"},
    // The list read through a link: the same file by another name.
    {"LoadedListByAnotherName", "listat\\kuka.dat",
     [](const std::string& run) {
       fs::create_directory(run + "/listat");
       fs::rename(run + "/kamat/kuka.dat", run + "/listat/kuka.dat");
       fs::create_symlink("../listat/kuka.dat", run + "/kamat/kuka.dat");
     },
     Hold::none, -1, nullptr, 0,
     "quillborrow: listat/kuka.dat: Read as input by this run (Permission denied, error 70)\n"},
};

void PrintTo(const OtherWriter& writer, std::ostream* os) { *os << writer.name; }

class OtherWriterOfTheFile : public testing::TestWithParam<std::tuple<OtherWriter, Tried>> {};

TEST_P(OtherWriterOfTheFile, IsRefusedBeforeTheFileIsCut) {
  const OtherWriter& writer = std::get<0>(GetParam());
  const Tried tried = std::get<1>(GetParam());
  RunDirectory dir;
  writer.plant(dir.path());
  ChildOptions options;
  options.input = std::string(writer.typed) + "\n5\n\n";
  std::string redirectedFile;
  std::string redirectedBefore;
  if (writer.redirectedFile != nullptr) {
    redirectedFile = dir / writer.redirectedFile;
    redirectedBefore = testing_support::readFile(redirectedFile);
    const int stream = writer.redirected;
    const int flags = (stream == STDIN_FILENO ? O_RDONLY : O_WRONLY) | writer.redirectedFlags;
    options.setup = [redirectedFile, stream, flags] {
      const int fd = ::open(redirectedFile.c_str(), flags);
      if (fd < 0 || ::dup2(fd, stream) != stream) ::_exit(124);
    };
  }
  testing_support::startAs(tried, options);
  const std::vector<std::string> before = snapshot(dir.path());
  const int held = writer.hold == Hold::none ? -1 : heldWith(dir / "held.txt", writer.hold);
  ASSERT_TRUE(writer.hold == Hold::none || held >= 0) << "cannot lock the file";
  const ChildResult result = testing_support::runChild(dir.path(), options, 30s);
  if (held >= 0) ::close(held);
  ASSERT_FALSE(result.timedOut);
  ASSERT_NE(result.exitCode, 124);
  EXPECT_EQ(result.exitCode, 1);
  std::string screen = result.out;
  if (writer.redirected == STDOUT_FILENO) {
    // The screen text follows what the file held, with the failure and without a sentence.
    screen = testing_support::readFile(redirectedFile);
    EXPECT_TRUE(screen.starts_with(redirectedBefore + testing_support::kStartupScreen)) << screen;
    testing_support::writeFile(redirectedFile, redirectedBefore);  // for the comparison below
  }
  if (writer.redirected == STDERR_FILENO) {
    // The line follows what the file held, and nothing else reached it.
    EXPECT_EQ(testing_support::readFile(redirectedFile), redirectedBefore + writer.err);
    EXPECT_EQ(result.err, "");
    testing_support::writeFile(redirectedFile, redirectedBefore);
  } else {
    EXPECT_EQ(result.err, writer.err);
  }
  EXPECT_EQ(screen.find(testing_support::kGenerating), std::string::npos);
  EXPECT_NE(screen.find(kFailureMessage), std::string::npos);
  EXPECT_EQ(changes(before, snapshot(dir.path())), std::vector<std::string>{});
  // A next run reads the lists as they were.
  if (std::string(writer.typed).find("kuka") != std::string::npos) {
    ChildOptions again;
    again.input = "lauseet.txt\n3\n\n";
    const ChildResult next = testing_support::runChild(dir.path(), again, 30s);
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(sentenceLines(testing_support::readFile(dir / "lauseet.txt"), true), 3u);
  }
}

// Each by the native program and, but for the locks of other processes (emscripten has none),
// by the Node build.
std::vector<std::tuple<OtherWriter, Tried>> otherWriterCases() {
  std::vector<std::tuple<OtherWriter, Tried>> cases;
  for (const OtherWriter& writer : kOtherWriters) {
    for (const Tried tried : testing_support::nativeAndNode()) {
      if (tried != Tried::node || writer.hold == Hold::none) cases.emplace_back(writer, tried);
    }
  }
  return cases;
}

std::string otherWriterName(const testing::TestParamInfo<std::tuple<OtherWriter, Tried>>& param) {
  return std::string(std::get<0>(param.param).name) +
         testing_support::triedSuffix(std::get<1>(param.param));
}

INSTANTIATE_TEST_SUITE_P(Writers, OtherWriterOfTheFile, testing::ValuesIn(otherWriterCases()),
                         otherWriterName);

// Two runs started together, naming one new file in two spellings: the lookup in any case and
// the creation are one step against the other run, so one of them makes the file and the other
// finds it, held. Without that step, both made a file of their own in a tenth of such tries.
TEST(TwoWriters, TwoSpellingsOfOneNewNameMakeOneFile) {
  const int tries = testing_support::kSanitizedBuild ? 15 : 40;
  int bothWrote = 0;
  for (int attempt = 0; attempt < tries; ++attempt) {
    RunDirectory dir;
    ChildOptions lower;
    lower.input = "same.txt\n10000000\n\n";
    lower.output = ChildOutput::pipe;
    ChildOptions upper = lower;
    upper.input = "SAME.TXT\n10000000\n\n";
    Child first(dir.path(), lower);
    Child second(dir.path(), upper);
    const auto outputs = [&] {
      int count = 0;
      for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().filename() != "kamat") ++count;
      }
      return count;
    };
    // One of them is refused at once; two files would both be written on.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return !running(first.pid()) || !running(second.pid()) || outputs() > 1; }, 30s));
    std::this_thread::sleep_for(20ms);
    const int files = outputs();
    first.signal(SIGTERM);
    second.signal(SIGTERM);
    const ChildResult a = first.wait(30s);
    const ChildResult b = second.wait(30s);
    if (files > 1) {
      ++bothWrote;
      continue;
    }
    const ChildResult& refused = a.exitCode == 1 ? a : b;
    const ChildResult& writing = a.exitCode == 1 ? b : a;
    EXPECT_EQ(writing.exitCode, 128 + SIGTERM) << writing.err;
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.ends_with(": Locked by another writer (Permission denied, error 70)\n"))
        << refused.err;
  }
  EXPECT_EQ(bothWrote, 0) << "of " << tries << " tries, two files were made";
}

// ---------------------------------------------------------------------------------------------
// Stop signals that the caller ignored stay ignored (nohup; trap '' INT); the others still stop.

class IgnoredSignal : public testing::TestWithParam<int> {};

TEST_P(IgnoredSignal, DoesNotStopTheRun) {
  const int ignored = GetParam();
  RunDirectory dir;
  ChildOptions options;
  options.input = kLongRun;
  options.setup = [ignored] { ::signal(ignored, SIG_IGN); };
  Child child(dir.path(), options);
  ASSERT_TRUE(
      testing_support::waitUntil([&] { return fileSize(dir / "lauseet.txt") >= 4096; }, 30s));
  child.signal(ignored);
  const std::uintmax_t atSignal = fileSize(dir / "lauseet.txt");
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(running(child.pid())) << "the ignored signal ended the run";
  EXPECT_GT(fileSize(dir / "lauseet.txt"), atSignal) << "the generation did not go on";
  child.signal(SIGTERM);
  const ChildResult result = child.wait(30s);
  ASSERT_FALSE(result.timedOut);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exitCode, 128 + SIGTERM);
  const std::string text = testing_support::readFile(dir / "lauseet.txt");
  EXPECT_TRUE(text.ends_with("\r\n"));
}

std::string ignoredName(const testing::TestParamInfo<int>& param) {
  return param.param == SIGHUP ? "SighupUnderNohup" : "SigintUnderTrap";
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredSignal, testing::Values(SIGHUP, SIGINT), ignoredName);

// ---------------------------------------------------------------------------------------------
// Every other signal whose default action ends the process ends the run as SIGTERM does (whole
// lines in the file, nothing reserved past its end, the terminal put back), then ends the
// process by the signal itself, with a core dump where the signal makes one.

struct FatalSignal {
  const char* name;
  int (*number)();  // SIGRTMIN and SIGRTMAX are known only at run time
  bool dumpsCore;
};

const FatalSignal kFatalSignals[] = {
    {"Sigquit", [] { return SIGQUIT; }, true},    {"Sigusr1", [] { return SIGUSR1; }, false},
    {"Sigusr2", [] { return SIGUSR2; }, false},   {"Sigalrm", [] { return SIGALRM; }, false},
    {"Sigxcpu", [] { return SIGXCPU; }, true},    {"Sigvtalrm", [] { return SIGVTALRM; }, false},
    {"Sigprof", [] { return SIGPROF; }, false},   {"Sigio", [] { return SIGIO; }, false},
    {"Sigpwr", [] { return SIGPWR; }, false},     {"Sigstkflt", [] { return SIGSTKFLT; }, false},
    {"Sigsys", [] { return SIGSYS; }, true},      {"Sigtrap", [] { return SIGTRAP; }, true},
    {"Sigrtmin", [] { return SIGRTMIN; }, false}, {"Sigrtmax", [] { return SIGRTMAX; }, false},
};

void PrintTo(const FatalSignal& signal, std::ostream* os) { *os << signal.name; }

// The bytes of the disk a file's data takes past its end rounded up to a whole block, from the
// file's extents as the file system maps them (FIEMAP); none where the file system lists no
// extents. The blocks a file takes (st_blocks) also hold the file system's own records of those
// extents, one block or more of them for a long file in many pieces, which lie nowhere past the
// end: the map is what says what lies there.
std::optional<long long> extentBytesPastTheEnd(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  const long long block = st.st_blksize;
  const auto end = static_cast<unsigned long long>((st.st_size + block - 1) / block * block);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  constexpr unsigned kExtents = 256;
  std::vector<char> room(sizeof(fiemap) + kExtents * sizeof(fiemap_extent));
  long long past = 0;
  for (unsigned long long from = end;;) {
    auto* map = reinterpret_cast<fiemap*>(room.data());
    *map = fiemap{};
    map->fm_start = from;
    map->fm_length = FIEMAP_MAX_OFFSET - from;
    map->fm_extent_count = kExtents;
    if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) {
      ::close(fd);
      return std::nullopt;
    }
    bool last = map->fm_mapped_extents == 0;
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
      const fiemap_extent& extent = map->fm_extents[i];
      const unsigned long long start = std::max<unsigned long long>(extent.fe_logical, from);
      const unsigned long long stop = extent.fe_logical + extent.fe_length;
      if (stop > start) past += static_cast<long long>(stop - start);
      from = std::max(from, stop);
      if ((extent.fe_flags & FIEMAP_EXTENT_LAST) != 0) last = true;
    }
    if (last) break;
  }
  ::close(fd);
  return past;
}

// The whole blocks of the disk a file has allocated beyond its size rounded up to whole blocks:
// from its extents, and from the blocks it takes only where the file system lists none.
long long blocksPastTheEnd(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  const long long block = st.st_blksize;
  if (const auto past = extentBytesPastTheEnd(path)) return *past / block;
  const long long whole = (st.st_size + block - 1) / block * block;
  return (static_cast<long long>(st.st_blocks) * 512 - whole) / block;
}

// Whether a dump of the process's core (`core` or `core.<pid>`) lies in the directory.
bool coreFileIn(const std::string& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().starts_with("core")) return true;
  }
  return false;
}

// Why a signal was not sent. Only a user-mode emulator refuses one of these (qemu-user keeps
// the highest real-time signals for itself, so its programs can neither send nor get them).
std::string cannotSend(int number) {
  return "signal " + std::to_string(number) + " cannot be sent here: " + std::strerror(errno);
}

class OtherFatalSignal : public testing::TestWithParam<FatalSignal> {};

TEST_P(OtherFatalSignal, RedirectedRunKeepsWholeLinesAndEndsByTheSignal) {
  const FatalSignal& fatal = GetParam();
  const int number = fatal.number();
  RunDirectory dir;
  ChildOptions options;
  options.input = kLongRun;
  // A core where the signal makes one (the sanitizers' runtime turns them off for itself).
  options.setup = [number, &fatal] {
    ::signal(number, SIG_DFL);
    const rlim_t core = fatal.dumpsCore ? RLIM_INFINITY : 0;
    const rlimit limit{core, core};
    ::setrlimit(RLIMIT_CORE, &limit);
  };
  Child child(dir.path(), options);
  const std::string path = dir / "lauseet.txt";
  // Past the first reservation and batch, so that both are in play when the signal comes.
  ASSERT_TRUE(testing_support::waitUntil([&] { return fileSize(path) >= (1u << 20); }, 30s));
  if (!child.signal(number)) GTEST_SKIP() << cannotSend(number);
  const ChildResult result = child.wait(30s);
  ASSERT_FALSE(result.timedOut) << "did not stop";
  EXPECT_FALSE(result.exited) << "exited with " << result.exitCode << " instead of the signal";
  EXPECT_EQ(result.exitCode, 128 + number);
  EXPECT_EQ(result.err, "");
  const std::string text = testing_support::readFile(path);
  const std::size_t lines = sentenceLines(text, false);
  // Every sentence shown reached the file: the batch held back was written.
  const std::string shown = testing_support::echoedSentences(result.out);
  const std::string written = testing_support::withoutLineEnds(text);
  EXPECT_FALSE(shown.empty());
  EXPECT_EQ(written.compare(0, shown.size(), shown), 0) << "sentences shown are missing";
  EXPECT_LE(written.size(), shown.size() + 300);
  EXPECT_LE(blocksPastTheEnd(path), 1) << "space stays reserved past the end of the file";
  if (fatal.dumpsCore && !testing_support::kSanitizedBuild) {
    EXPECT_TRUE(result.coreDumped) << "no core dump";
    EXPECT_TRUE(coreFileIn(dir.path()));
  }
  std::cout << "[ fatal    ] " << fatal.name << ": " << lines << " whole sentences, exit "
            << result.exitCode << (result.coreDumped ? " (core dumped)" : "") << "\n";
}

TEST_P(OtherFatalSignal, OnATerminalPutsTheTerminalBack) {
  const FatalSignal& fatal = GetParam();
  const int number = fatal.number();
  RunDirectory dir;
  testing_support::PtyChild child(dir.path(), 50, 80);
  ASSERT_FALSE(child.sttyBefore().empty());
  const auto showing = [&](const std::string& text) { return child.waitForScreen(text, 30s); };
  ASSERT_TRUE(showing("Tiedosto, johon lauseet tallennetaan")) << child.screenBytes();
  child.type("lauseet.txt\r");
  ASSERT_TRUE(showing("Lauseita generoidaan")) << child.screenBytes();
  child.type("10000000\r");
  ASSERT_TRUE(testing_support::waitUntil(
      [&] {
        child.drain();
        return fileSize(dir / "lauseet.txt") >= 8 * 512;
      },
      30s));
  child.drain();
  const std::size_t before = child.screenBytes().size();
  if (::kill(child.pid(), number) != 0) GTEST_SKIP() << cannotSend(number);
  const ChildResult result = child.wait(30s);
  ASSERT_FALSE(result.timedOut);
  EXPECT_FALSE(result.exited);
  EXPECT_EQ(result.exitCode, 128 + number);
  EXPECT_EQ(child.stty(), child.sttyBefore()) << "the modes were not put back";
  // The cursor shown and the line wrap on again, after the signal.
  const std::string after =
      child.screenBytes().substr(std::min(before, child.screenBytes().size()));
  EXPECT_NE(after.find("\x1b[?25h\x1b[?7h"), std::string::npos) << "cursor and wrap not put back";
  sentenceLines(testing_support::readFile(dir / "lauseet.txt"), false);
}

std::string fatalName(const testing::TestParamInfo<FatalSignal>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Signals, OtherFatalSignal, testing::ValuesIn(kFatalSignals), fatalName);

// ---------------------------------------------------------------------------------------------
// Signals under Node. Its thread of signals hands each to the program as a stop request, so
// that a run ends as the native program's does: a stop signal with 128 + its number, any other
// by the signal itself, every sentence shown in the file, in whole lines. Where the program
// cannot take the request (inside a wait for a FIFO's writer) the signal ends the process
// itself. (Node sets every signal its caller ignored back to its default, and cannot listen for
// the real-time ones.)

struct NodeSignal {
  const char* name;
  int number;
  bool bySignal;  // the process ends by the signal itself, as the native program's does
};

const NodeSignal kNodeSignals[] = {
    {"Sigterm", SIGTERM, false}, {"Sighup", SIGHUP, false},  {"Sigint", SIGINT, false},
    {"Sigusr1", SIGUSR1, true},  {"Sigquit", SIGQUIT, true}, {"Sigalrm", SIGALRM, true},
};

void PrintTo(const NodeSignal& signal, std::ostream* os) { *os << signal.name; }

class SignalUnderNode : public testing::TestWithParam<NodeSignal> {};

// The program under Node, without a dump of Node's core where the signal would make one.
ChildOptions underNode(const std::string& input) {
  ChildOptions options;
  options.input = input;
  options.setup = [] {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
  };
  testing_support::startAs(Tried::node, options);
  return options;
}

TEST_P(SignalUnderNode, EndsTheRunAsTheNativeProgramDoes) {
  const NodeSignal& signal = GetParam();
  RunDirectory dir;
  Child child(dir.path(), underNode(kLongRun));
  const std::string path = dir / "lauseet.txt";
  // Past the first batch, so that one is held when the signal comes.
  ASSERT_TRUE(testing_support::waitUntil([&] { return fileSize(path) >= (1u << 20); }, 60s));
  child.signal(signal.number);
  const ChildResult result = child.wait(60s);
  ASSERT_FALSE(result.timedOut) << "did not stop";
  EXPECT_EQ(result.exited, !signal.bySignal);
  EXPECT_EQ(result.exitCode, 128 + signal.number);
  EXPECT_EQ(result.err, "");
  const std::string text = testing_support::readFile(path);
  EXPECT_TRUE(text.ends_with("\r\n")) << "the file ends inside a line";
  // Every sentence shown reached the file: the batch held back was written.
  const std::string shown = testing_support::echoedSentences(result.out);
  const std::string written = testing_support::withoutLineEnds(text);
  EXPECT_FALSE(shown.empty());
  EXPECT_EQ(written.compare(0, shown.size(), shown), 0) << "sentences shown are missing";
  EXPECT_LE(written.size(), shown.size() + 300);
  std::cout << "[ signal   ] " << signal.name << " under Node: " << sentenceLines(text, false)
            << " whole sentences, exit " << result.exitCode << "\n";
}

// Whether a thread of the process waits for a FIFO's other end to be opened.
bool waitsForAPartner(pid_t pid) {
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    if (testing_support::readFile(task.path() / "wchan") == "wait_for_partner") return true;
  }
  return false;
}

TEST_P(SignalUnderNode, EndsAWaitForAListsWriter) {
  const NodeSignal& signal = GetParam();
  RunDirectory dir;
  const std::string list = dir / "kamat/kuka.dat";
  fs::remove(list);
  ASSERT_EQ(::mkfifo(list.c_str(), 0644), 0);
  Child child(dir.path(), underNode("lauseet.txt\n3\n\n"));
  ASSERT_TRUE(testing_support::waitUntil([&] { return waitsForAPartner(child.pid()); }, 60s))
      << "the list's open never waited for its writer";
  child.signal(signal.number);
  const ChildResult result = child.wait(60s);
  ASSERT_FALSE(result.timedOut) << "did not stop";
  EXPECT_FALSE(result.exited) << "exited with " << result.exitCode << " inside the wait";
  EXPECT_EQ(result.exitCode, 128 + signal.number);
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(fs::exists(dir / "lauseet.txt"));
}

std::string nodeSignalName(const testing::TestParamInfo<NodeSignal>& param) {
  return std::string(param.param.name) + "UnderNode";
}

// Only where the Node build is named (scripts/web.sh test).
INSTANTIATE_TEST_SUITE_P(Signals, SignalUnderNode,
                         testing::ValuesIn(testing_support::nodeNamed()
                                               ? std::vector<NodeSignal>(std::begin(kNodeSignals),
                                                                         std::end(kNodeSignals))
                                               : std::vector<NodeSignal>{}),
                         nodeSignalName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SignalUnderNode);

// At a terminal that never answers the request for the cursor position (which marks the end of
// the replies still on their way), a stop request does not wait for the answer.
TEST(StopAtTheEnd, ATerminalThatNeverAnswersDoesNotHoldUpTheStop) {
  RunDirectory dir;
  const std::string list = dir / "kamat/kuka.dat";
  fs::remove(list);
  fs::create_symlink("/dev/zero", list);
  testing_support::PtyChild child(dir.path(), 50, 80);
  ASSERT_TRUE(testing_support::waitUntil(
      [&] {
        child.drain();
        return holdsOpen(child.pid(), "/dev/zero");
      },
      30s));
  ::kill(child.pid(), SIGTERM);
  // From the request on, the program ends within the promised tenth of a second: the wait for an
  // answer was 0.2 s.
  ASSERT_TRUE(child.waitForScreen("\x1b[6n", 30s));
  const auto requested = std::chrono::steady_clock::now();
  ASSERT_TRUE(testing_support::waitUntil(
      [&] {
        child.drain();
        return !running(child.pid());
      },
      30s));
  const auto took = std::chrono::steady_clock::now() - requested;
  const ChildResult result = child.wait(30s);
  EXPECT_EQ(result.exitCode, 128 + SIGTERM);
  EXPECT_EQ(child.stty(), child.sttyBefore());
  EXPECT_LT(took, testing_support::kSanitizedBuild ? kStopBound : 150ms) << "waited for the answer";
  std::cout << "[ end      ] ended "
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
            << " ms after the cursor request\n";
}

// ---------------------------------------------------------------------------------------------
// SIGKILL cannot be caught: what is reserved ahead of the writes stays with the files. It is
// never more than a MiB past the end of each file, whenever the kill comes.

// Whether the process has stopped (SIGSTOP), looked at without waiting for it.
bool stopped(pid_t pid) { return testing_support::processState(pid) == 'T'; }

// The bytes of the disk a file holds past its end (from the end rounded up to a whole block):
// the data's own extents, not the blocks of its extent tree. Where the file system has no map,
// from the block count, less the block that a reservation from inside a block reaches into.
long long allocatedPastTheEnd(const std::string& path) {
  if (const auto past = extentBytesPastTheEnd(path)) return *past;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return (blocksPastTheEnd(path) - 1) * st.st_blksize;
}

TEST(Killed, LeavesAtMostAMebibyteReservedPastTheEndOfEachFile) {
  const auto pastTheEnd = allocatedPastTheEnd;
  constexpr long long kPromised = 1 << 20;
  RunDirectory dir;
  const std::string file = dir / "lauseet.txt";
  const std::string screen = dir / "screen.txt";
  ChildOptions options;
  options.outputPath = screen;  // the screen text to a file, which is reserved ahead too
  // The answers come through a pipe whose writing end the program itself holds: after its
  // sentences it waits for the farewell's key for ever, so that it is still there to be
  // stopped and killed however the machine's load shares the time between it and the test
  // (its files closed by then, with nothing reserved).
  options.setup = [] {
    int answers[2];
    if (::pipe(answers) != 0) ::_exit(124);
    const std::string typed = "lauseet.txt\n10000000\n";
    if (::write(answers[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size()))
      ::_exit(124);
    ::dup2(answers[0], 0);
    ::close(answers[0]);
  };
  Child child(dir.path(), options);
  // The run stopped at many points, each as a kill there would leave it, then killed.
  long long most[2] = {0, 0};
  int samples = 0;
  unsigned next = 12345;
  while (samples < 300 && running(child.pid())) {
    next = next * 1103515245u + 12345u;
    std::this_thread::sleep_for(std::chrono::microseconds(next >> 22));  // up to a millisecond
    child.signal(SIGSTOP);
    ASSERT_TRUE(testing_support::waitUntil([&] { return stopped(child.pid()); }, 30s));
    most[0] = std::max(most[0], pastTheEnd(file));
    most[1] = std::max(most[1], pastTheEnd(screen));
    ++samples;
    child.signal(SIGCONT);
  }
  child.signal(SIGKILL);
  const ChildResult result = child.wait(30s);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 128 + SIGKILL) << result.err;
  most[0] = std::max(most[0], pastTheEnd(file));
  most[1] = std::max(most[1], pastTheEnd(screen));
  EXPECT_LE(most[0], kPromised) << "past the end of the output file";
  EXPECT_LE(most[1], kPromised) << "past the end of the screen text";
  // Space was reserved ahead at all: otherwise the bounds say nothing.
  EXPECT_GT(most[0], 0);
  EXPECT_GT(most[1], 0);
  std::cout << "[ killed   ] " << samples << " stops: at most " << most[0] << " bytes past the end "
            << "of the file, " << most[1] << " of the screen text\n";
}

// ---------------------------------------------------------------------------------------------
// A file-size limit with SIGXFSZ at its default: a failure the program reports, not its death.

TEST(FileSizeLimit, WithTheSignalAtItsDefaultFailsAsADiskFull) {
  RunDirectory dir;
  ChildOptions options;
  options.input = kLongRun;
  options.output = ChildOutput::pipe;
  options.setup = [] {
    const rlimit size{64 * 512, 64 * 512};
    ::setrlimit(RLIMIT_FSIZE, &size);
  };
  const ChildResult result = testing_support::runChild(dir.path(), options, 60s);
  ASSERT_FALSE(result.timedOut);
  EXPECT_TRUE(result.exited) << "died of the signal";
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.out.find(kFailureMessage), std::string::npos);
  EXPECT_EQ(result.err, "quillborrow: lauseet.txt: File too large (Disk full, error 61)\n");
  EXPECT_EQ(fileSize(dir / "lauseet.txt"), 64u * 512u);
}

// ---------------------------------------------------------------------------------------------
// Names beyond ASCII are UTF-8 on the host, typed at a terminal or piped.

const std::string kUtf8Name = "p\xc3\xa4\xc3\xa4.txt";  // with two a-umlauts

TEST(Utf8Names, APipedCodePage437NameIsCreatedInUtf8) {
  RunDirectory dir;
  ChildOptions options;
  options.input = "p\x84\x84.txt\n3\n\n";  // the answers are code page 437, like the screen text
  const ChildResult result = testing_support::runChild(dir.path(), options, 30s);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(sentenceLines(testing_support::readFile(dir / kUtf8Name), true), 3u);
  EXPECT_FALSE(fs::exists(dir / "p\x84\x84.txt"));
  EXPECT_NE(result.out.find(" Creating P\x84\x84.TXT ...."), std::string::npos);
}

// Names typed at a UTF-8 terminal are created in UTF-8. Bytes that are no character (a lead
// byte cut short by the next byte) are a key of their own that types nothing: the keys after
// them are typed as they were. The character 127, typed as the house or piped as its byte, is
// the house on the host too.
struct TypedName {
  const char* name;
  std::string typed;
  std::string created;  // the host name
};

const TypedName kTypedNames[] = {
    {"Utf8Name", kUtf8Name, kUtf8Name},
    {"LeadByteCutShortByADot", "a\xc3.txt", "a.txt"},
    {"LeadByteCutShortByALetter", "g\xc3\xc3\xa4.txt", "g\xc3\xa4.txt"},
    {"TheHouse", "a\xe2\x8c\x82.txt", "a\xe2\x8c\x82.txt"},
};

void PrintTo(const TypedName& name, std::ostream* os) { *os << name.name; }

class TypedAtATerminal : public testing::TestWithParam<TypedName> {};

TEST_P(TypedAtATerminal, CreatesTheNameAsTyped) {
  const TypedName& name = GetParam();
  RunDirectory dir;
  const testing_support::TerminalRun run =
      testing_support::runAtTerminal(dir.path(), 50, 80, {{}, {"LC_ALL=C.UTF-8"}},
                                     {{"Tiedosto, johon lauseet tallennetaan", name.typed + "\r"},
                                      {"Lauseita generoidaan", "3\r"},
                                      {"Paina nappia", " "}});
  ASSERT_FALSE(run.result.timedOut) << run.terminal;
  EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
  std::vector<std::string> made;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    if (entry.path().filename() != "kamat") made.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(made, std::vector<std::string>{name.created});
  EXPECT_EQ(sentenceLines(testing_support::readFile(dir / name.created), true), 3u);
}

std::string typedName(const testing::TestParamInfo<TypedName>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Names, TypedAtATerminal, testing::ValuesIn(kTypedNames), typedName);

TEST(Utf8Names, APipedCharacter127IsTheHouseOnTheHost) {
  RunDirectory dir;
  ChildOptions options;
  options.input = "a\x7f.txt\n3\n\n";
  const ChildResult result = testing_support::runChild(dir.path(), options, 30s);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(sentenceLines(testing_support::readFile(dir / "a\xe2\x8c\x82.txt"), true), 3u);
  EXPECT_FALSE(fs::exists(dir / "a\x7f.txt"));
}

// A refused name is echoed on standard error, which is a terminal as often as not: its control
// bytes (typed as the PC's glyphs of the control range) go there as those glyphs in the
// locale's set, or as \xNN where the set lacks them, never as themselves.
TEST(Utf8Names, ControlBytesOfANameReachStandardErrorAsGlyphs) {
  const struct {
    const char* locale;
    std::string err;
  } cases[] = {
      {"C.UTF-8",
       "quillborrow: a\xe2\x98\xba"
       "b\xe2\x99\xa6\xe2\x98\xbc\xe2\x86\x92.txt: Bad file name "
       "(error 64)\n"},
      {"C", "quillborrow: a\\x01b\\x04\\x0F\\x1A.txt: Bad file name (error 64)\n"},
      // Latin-1 has none of these four (its pilcrow and section sign are Ctrl-T and Ctrl-U,
      // editing keys); the locale need not be installed, its name tells the set.
      {"xx_YY.ISO-8859-1", "quillborrow: a\\x01b\\x04\\x0F\\x1A.txt: Bad file name (error 64)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    RunDirectory dir;
    ChildOptions options;
    options.input =
        "a\x01"
        "b\x04\x0f\x1a.txt\n3\n\n";
    const std::string locale = c.locale;
    options.setup = [locale] { ::setenv("LC_ALL", locale.c_str(), 1); };
    const ChildResult result = testing_support::runChild(dir.path(), options, 30s);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, c.err);
  }
}

// A failure names the file in the host's terms: its path with '/', in UTF-8.
TEST(Utf8Names, TheDiagnosticNamesTheHostPath) {
  RunDirectory dir;
  ChildOptions options;
  options.input = "puuttuva\\p\x84\x84.txt\n3\n\n";
  const ChildResult result = testing_support::runChild(dir.path(), options, 30s);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "quillborrow: puuttuva/" + kUtf8Name +
                            ": No such file or directory (Path not found, error 76)\n");
}

// ---------------------------------------------------------------------------------------------
// A FIFO as the output, with a reader: everything arrives, a FIFO without one is refused. The
// native program and the Node build alike.

class FifoOutput : public ProgramTried {};

TEST_P(FifoOutput, TheReaderGetsEverySentenceAndTheNotice) {
  RunDirectory dir;
  const std::string fifo = dir / "putki.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Child child = start(dir, "putki.txt\n20000\n\n");
  std::string received;
  const auto drain = [&] {
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(reader, buffer, sizeof buffer)) > 0) {
      received.append(buffer, static_cast<std::size_t>(n));
    }
  };
  ASSERT_TRUE(testing_support::waitUntil(
      [&] {
        drain();
        return !running(child.pid());
      },
      60s));
  const ChildResult result = child.wait(5s);
  drain();
  ::close(reader);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(sentenceLines(received, true), 20000u);
}

// A FIFO reader that stops reading must not hold up a stop request either. (Under Node the
// signal ends the process as Node's default does.)
TEST_P(FifoOutput, AReaderThatTakesNothingDoesNotHoldUpTheEnd) {
  RunDirectory dir;
  const std::string fifo = dir / "putki.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // never read from
  ASSERT_GE(reader, 0);
  Child child = start(dir, "putki.txt\n10000000\n\n");
  ASSERT_TRUE(testing_support::waitUntil(
      [&] {
        int waiting = 0;
        return ::ioctl(reader, FIONREAD, &waiting) == 0 && waiting >= 32768;
      },
      30s));
  std::this_thread::sleep_for(100ms);  // the FIFO is full: the program waits for its reader
  const auto signalled = std::chrono::steady_clock::now();
  child.signal(SIGTERM);
  ASSERT_TRUE(testing_support::waitUntil([&] { return !running(child.pid()); }, 30s));
  const auto took = std::chrono::steady_clock::now() - signalled;
  const ChildResult result = child.wait(5s);
  ::close(reader);
  EXPECT_TRUE(result.exited) << "died of the signal";
  EXPECT_EQ(result.exitCode, 128 + SIGTERM) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_LT(took, kStopBound) << "promised within " << kStopPromise.count() << " ms";
  std::cout << "[ fifo     ] stalled reader" << testing_support::triedNote(GetParam())
            << ": stopped after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
}

// A reader of a FIFO output that goes away (`head -c 100 ff.txt`) is a failure of the device,
// with the failure message and a line naming the file, unlike a reader of standard output.
TEST_P(FifoOutput, AReaderThatGoesIsADeviceError) {
  RunDirectory dir;
  const std::string fifo = dir / "putki.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // Not inherited by the program, which would then be a reader of its own output.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Child child = start(dir, "putki.txt\n10000000\n\n");
  std::string taken;
  ASSERT_TRUE(testing_support::waitUntil(
      [&] {
        char buffer[100];
        const ssize_t n = ::read(reader, buffer, sizeof buffer - taken.size());
        if (n > 0) taken.append(buffer, static_cast<std::size_t>(n));
        return taken.size() == sizeof buffer;
      },
      30s));
  ::close(reader);
  const ChildResult result = child.wait(30s);
  ASSERT_FALSE(result.timedOut) << "went on writing for nobody";
  EXPECT_TRUE(result.exited) << "died of the broken pipe";
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "quillborrow: putki.txt: Broken pipe (Device I/O error, error 57)\n");
  EXPECT_NE(result.out.find(kFailureMessage), std::string::npos);
}

// Nobody reads: refused at once, not waited for.
TEST_P(FifoOutput, AFifoWithoutReaderIsADeviceError) {
  RunDirectory dir;
  ASSERT_EQ(::mkfifo((dir / "putki.txt").c_str(), 0644), 0);
  Child child = start(dir, "putki.txt\n3\n\n");
  const ChildResult result = child.wait(30s);
  ASSERT_FALSE(result.timedOut) << "waited for a reader";
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "quillborrow: putki.txt: No such device or address (Device I/O error, error 57)\n");
}

// The batch mode's reader of standard output gone (`| head -n 1`): the run ends at once, quietly,
// with the exit code of SIGPIPE (under Node, which ignores SIGPIPE itself, by its exit code).
class StandardOutputPipe : public ProgramTried {};

TEST_P(StandardOutputPipe, TheReaderGoneEndsTheBatchQuietly) {
  RunDirectory dir;
  ChildOptions options;
  options.arguments = {"-n", "16777215"};
  options.output = ChildOutput::pipe;
  testing_support::startAs(GetParam(), options);
  Child child(dir.path(), options);
  // One read at a time, as `head` reads, until the first line has come.
  std::string first;
  ASSERT_TRUE(child.readFirstLine(first, 30s));
  child.closeOutput();
  const ChildResult result = child.wait(30s);
  ASSERT_FALSE(result.timedOut) << "went on writing for nobody";
  EXPECT_EQ(result.exitCode, 128 + SIGPIPE);
  EXPECT_EQ(result.err, "");
}

std::string programName(const testing::TestParamInfo<Tried>& param) {
  return param.param == Tried::node ? "UnderNode" : "Native";
}

INSTANTIATE_TEST_SUITE_P(Programs, FifoList, testing::ValuesIn(testing_support::nativeAndNode()),
                         programName);
INSTANTIATE_TEST_SUITE_P(Programs, FifoOutput, testing::ValuesIn(testing_support::nativeAndNode()),
                         programName);
INSTANTIATE_TEST_SUITE_P(Programs, StandardOutputPipe,
                         testing::ValuesIn(testing_support::nativeAndNode()), programName);
INSTANTIATE_TEST_SUITE_P(Programs, StopWhileWriting,
                         testing::ValuesIn(testing_support::nativeAndNode()), programName);

// ---------------------------------------------------------------------------------------------
// A piped answer of 10 MB: what is kept is what a short answer of the same first 255
// characters keeps (the editor's line is full; every further byte beeps). It takes well under
// a second; the run's limit is only a guard against a hang (a read that went over the line
// again for every byte would take hours).

TEST(LongAnswer, TenMegabytesKeepTheFirst255Characters) {
  // The sanitizers' builds take some forty times as long for each byte: a tenth of the answer
  // shows the same there.
  const std::size_t length = testing_support::kSanitizedBuild ? 1u << 20 : 10u << 20;
  RunDirectory dir;
  ChildOptions options;
  options.input = std::string(length, 'a') + "\n2\n\n";
  const ChildResult result = testing_support::runChild(dir.path(), options, 120s);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(sentenceLines(testing_support::readFile(dir / "aaaaaaaa.aaa"), true), 2u);
  const std::string shown = "\r\n" + std::string(255, 'A') + "\r\n";
  EXPECT_NE(result.out.find(shown), std::string::npos);
  EXPECT_EQ(static_cast<std::size_t>(std::count(result.out.begin(), result.out.end(), '\a')),
            length - 255);
  std::cout << "[ answer   ] " << (length >> 20) << " MB answer: " << result.seconds << " s\n";
}

}  // namespace
