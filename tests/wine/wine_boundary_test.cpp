// The host boundary of the Windows program under wine, tried as a hostile user would, as the
// Linux program's is (tests/process/boundary_process_test.cpp): names below the start-up
// directory that lead onto another mount, swaps racing the program's lookups, the files the
// standard streams are redirected to named as the output, and FIFOs as the output and as a
// word list. Nothing outside the run directory may change, no failure may pass for success,
// and the program must end on its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "process/child_process.h"
#include "process/process_runner.h"
#include "wine/wine_run.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::Child;
using testing_support::ChildOptions;
using testing_support::ChildResult;
using testing_support::kFailureMessage;
using testing_support::readFile;
using testing_support::RunDirectory;
using testing_support::wineOptions;
using testing_support::writeFile;

const std::string kAccessError = " (Path/File access error, error 75)\n";

// The entries of a directory and their contents, to see that nothing in it changed.
std::vector<std::string> snapshot(const fs::path& dir) {
  std::vector<std::string> seen;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    seen.push_back(entry.path().string() + "=" +
                   (entry.is_symlink()        ? "<link>"
                    : entry.is_regular_file() ? readFile(entry.path())
                                              : "<dir>"));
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
// Names below the start-up directory that lead onto another mount. Wine shows a bind mount as
// an ordinary folder or file (the same volume, no reparse point, a final path through the
// mount point) and a mount of another file system as a reparse point of no kind: each is
// refused with error 75 "On another mount", as on Linux, before anything is written or cut.

// What a test has to undo at its end (mounts), last first.
struct Undo {
  std::vector<std::function<void()>> steps;
  Undo() = default;
  Undo(const Undo&) = delete;
  Undo& operator=(const Undo&) = delete;
  ~Undo() {
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) (*it)();
  }
};

// Mounts `what` at `to` (a bind mount when `type` is empty), undone at the end.
std::string mountAt(const std::string& what, const std::string& to, const char* type, Undo& undo) {
  if (::mount(what.c_str(), to.c_str(), type, type == nullptr ? MS_BIND : 0,
              type == nullptr ? nullptr : "size=1m") != 0) {
    return "cannot mount: " + std::string(std::strerror(errno));
  }
  undo.steps.push_back([to] { ::umount2(to.c_str(), MNT_DETACH); });
  return {};
}

struct Mounted {
  const char* name;
  const char* typed;
  // Plants the mount in `run`, leading to `outside`: empty, or why it cannot be made here.
  std::function<std::string(const std::string& run, const std::string& outside, Undo& undo)> plant;
  const char* reason = "On another mount";
  // Whether what a run wrote may wait in a cache (a block device's) until it is flushed.
  bool flushed = false;
};

// The first line a shell command prints, or empty when it fails.
std::string shellLine(const std::string& command) {
  std::string line = testing_support::commandOutput(command + " 2>/dev/null || true");
  line = line.substr(0, line.find('\n'));
  return line;
}

const Mounted kMounted[] = {
    {"BindMountedFolder", "ulos\\x.txt",
     [](const std::string& run, const std::string& outside, Undo& undo) {
       fs::create_directory(run + "/ulos");
       return mountAt(outside, run + "/ulos", nullptr, undo);
     }},
    {"BindMountedFolderDeeper", "a\\b\\ulos\\x.txt",
     [](const std::string& run, const std::string& outside, Undo& undo) {
       fs::create_directories(run + "/a/b/ulos");
       return mountAt(outside, run + "/a/b/ulos", nullptr, undo);
     }},
    {"BindMountedFile", "out.txt",
     [](const std::string& run, const std::string& outside, Undo& undo) {
       writeFile(run + "/out.txt", "");
       return mountAt(outside + "/target.txt", run + "/out.txt", nullptr, undo);
     }},
    // A link that stays inside, to a folder that is a mount: the mount is found on the way the
    // link leads.
    {"LinkIntoABindMount", "sisaan\\x.txt",
     [](const std::string& run, const std::string& outside, Undo& undo) {
       fs::create_directory(run + "/ulos");
       fs::create_directory_symlink("ulos", run + "/sisaan");
       return mountAt(outside, run + "/ulos", nullptr, undo);
     }},
    {"OtherFileSystemMounted", "levy\\x.txt",
     [](const std::string& run, const std::string&, Undo& undo) {
       fs::create_directory(run + "/levy");
       return mountAt("tmpfs", run + "/levy", "tmpfs", undo);
     }},
    // A disk of its own: a block device's node below the directory, which wine shows as a disk
    // file that takes no lock.
    {"BlockDevice", "levy.txt",
     [](const std::string& run, const std::string& outside, Undo& undo) {
       writeFile(outside + "/image", std::string(64 * 1024, '\0'));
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
     "A block device", true},
};

void PrintTo(const Mounted& mounted, std::ostream* os) { *os << mounted.name; }

class WineMount : public testing::TestWithParam<Mounted> {};

TEST_P(WineMount, IsRefusedAndNothingChanges) {
  const Mounted& mounted = GetParam();
  const testing_support::PrivateWine& wine = testing_support::privateWineServer();
  if (!wine.failure.empty()) FAIL() << wine.failure;
  if (!wine.skip.empty()) GTEST_SKIP() << wine.skip;
  RunDirectory dir;
  const std::string outside = testing_support::makeTempDirectory();
  writeFile(outside + "/target.txt", "decoy\r\n");
  std::string skip;
  {
    Undo undo;
    skip = mounted.plant(dir.path(), outside, undo);
    if (skip.empty()) {
      const std::vector<std::string> outsideBefore = snapshot(outside);
      const std::vector<std::string> runBefore = snapshot(dir.path());
      const ChildResult result = testing_support::runChild(
          dir.path(), wineOptions(std::string(mounted.typed) + "\n5\n\n"), 60s);
      ASSERT_FALSE(result.timedOut);
      if (mounted.flushed) ::sync();
      EXPECT_EQ(changes(outsideBefore, snapshot(outside)), std::vector<std::string>{});
      EXPECT_EQ(changes(runBefore, snapshot(dir.path())), std::vector<std::string>{});
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_NE(result.out.find(kFailureMessage), std::string::npos);
      EXPECT_TRUE(result.err.ends_with(": " + std::string(mounted.reason) + kAccessError))
          << result.err;
      std::cout << "[ mount    ] " << mounted.name << ": " << result.err;
    }
  }
  fs::remove_all(outside);
  if (!skip.empty()) GTEST_SKIP() << skip;
}

std::string mountedName(const testing::TestParamInfo<Mounted>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Names, WineMount, testing::ValuesIn(kMounted), mountedName);

// ---------------------------------------------------------------------------------------------
// Swaps racing the lookups: a thread exchanges two names as fast as it can (renameat2 with
// RENAME_EXCHANGE, so that the name is always there) while runs of the program name one of
// them as their output, a few side by side, each lane with a pair of names of its own. Every
// run either writes inside or is refused with error 75; nothing outside changes.

constexpr int kLanes = 4;
// A start of wine that ended below this size never ran the program; a few of them are retried.
constexpr long kUnstartedKilobytes = 8 * 1024;
constexpr int kUnstartedAtMost = 5;

struct Swap {
  const char* name;
  int tries;
  // Plants lane `lane`'s two names in `run` (the second leading outside, to `outside`) and
  // returns them.
  std::function<std::pair<std::string, std::string>(const std::string& run,
                                                    const std::string& outside, int lane)>
      plant;
  // The output that try `n` of lane `lane` names.
  std::function<std::string(int n, int lane)> typed;
};

std::string numbered(const char* stem, int n, const char* end = "") {
  return stem + std::to_string(n) + end;
}

const Swap kSwaps[] = {
    // A folder swapped for a link to a folder outside (which holds decoys of half the names).
    {"FolderForLink", 600,
     [](const std::string& run, const std::string& outside, int lane) {
       fs::create_directory(run + "/" + numbered("sub", lane));
       fs::create_directory_symlink(outside, run + "/" + numbered("alt", lane));
       for (int n = 0; n < 600; n += 2) writeFile(outside + numbered("/d", n, ".txt"), "decoy\r\n");
       return std::pair(numbered("sub", lane), numbered("alt", lane));
     },
     [](int n, int lane) { return numbered("sub", lane) + numbered("\\d", n, ".txt"); }},
    // The file swapped for a link to a file outside (wine follows a file's link unseen), each
    // lane's to a decoy of its own.
    {"FileForLink", 300,
     [](const std::string& run, const std::string& outside, int lane) {
       writeFile(run + numbered("/f", lane, ".txt"), "inside\r\n");
       writeFile(outside + numbered("/target", lane, ".txt"), "decoy\r\n");
       fs::create_symlink(outside + numbered("/target", lane, ".txt"), run + numbered("/sl", lane));
       return std::pair(numbered("f", lane, ".txt"), numbered("sl", lane));
     },
     [](int, int lane) { return numbered("f", lane, ".txt"); }},
    // The file swapped for a hard link to a file outside.
    {"FileForHardLink", 300,
     [](const std::string& run, const std::string& outside, int lane) {
       writeFile(run + numbered("/f", lane, ".txt"), "inside\r\n");
       writeFile(outside + numbered("/target", lane, ".txt"), "decoy\r\n");
       fs::create_hard_link(outside + numbered("/target", lane, ".txt"),
                            run + numbered("/hl", lane));
       return std::pair(numbered("f", lane, ".txt"), numbered("hl", lane));
     },
     [](int, int lane) { return numbered("f", lane, ".txt"); }},
};

void PrintTo(const Swap& swap, std::ostream* os) { *os << swap.name; }

// Exchanges each pair of names of a directory, one pair after the other, until it goes.
constexpr int kPauseMicroseconds = 20;
class Swapper {
 public:
  Swapper(const std::string& directory, std::vector<std::pair<std::string, std::string>> pairs)
      : directory_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
        thread_([this, pairs = std::move(pairs)] {
          while (!stop_.load()) {
            for (const auto& [a, b] : pairs) {
              if (::syscall(SYS_renameat2, directory_, a.c_str(), directory_, b.c_str(),
                            RENAME_EXCHANGE) == 0) {
                ++swaps_;
              }
            }
            // A breath between rounds: a directory renamed in without pause holds up every
            // lookup in it, the program's as much as the swap's.
            std::this_thread::sleep_for(std::chrono::microseconds(kPauseMicroseconds));
          }
        }) {}
  Swapper(const Swapper&) = delete;
  Swapper& operator=(const Swapper&) = delete;
  ~Swapper() {
    stop_.store(true);
    thread_.join();
    ::close(directory_);
  }
  long swaps() const { return swaps_.load(); }

 private:
  int directory_;
  std::atomic<bool> stop_{false};
  std::atomic<long> swaps_{0};
  std::thread thread_;
};

class WineSwap : public testing::TestWithParam<Swap> {};

TEST_P(WineSwap, NeverWritesOutside) {
  const Swap& swap = GetParam();
  RunDirectory dir;
  const std::string outside = testing_support::makeTempDirectory();
  writeFile(outside + "/target.txt", "decoy\r\n");
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int lane = 0; lane < kLanes; ++lane) pairs.push_back(swap.plant(dir.path(), outside, lane));
  const std::vector<std::string> before = snapshot(outside);
  std::map<std::string, int> refusals;
  int written = 0;
  int refused = 0;
  int unstarted = 0;
  long swaps = 0;
  {
    Swapper swapper(dir.path(), pairs);
    std::vector<int> pending;  // the tries still to run
    for (int n = 0; n < swap.tries; ++n) pending.push_back(n);
    while (!pending.empty()) {
      std::vector<std::pair<int, std::unique_ptr<Child>>> runs;
      for (int lane = 0; lane < kLanes && !pending.empty(); ++lane) {
        const int n = pending.front();
        pending.erase(pending.begin());
        runs.emplace_back(
            n, std::make_unique<Child>(dir.path(),
                                       wineOptions("", {"-n", "1", "-o", swap.typed(n, lane)})));
      }
      for (auto& [n, run] : runs) {
        const ChildResult result = run->wait(60s);
        ASSERT_FALSE(result.timedOut);
        if (result.exitCode == 0 && result.err.empty()) {
          ++written;
        } else if (result.exitCode == 1 && result.err.ends_with(kAccessError)) {
          ++refused;
          const std::string after = result.err.substr(result.err.find(": ") + 2);
          ++refusals[after.substr(after.find(": ") + 2)];
        } else if (result.exitCode == 1 && result.err.empty() && result.out.empty() &&
                   result.peakKilobytes < kUnstartedKilobytes && unstarted < kUnstartedAtMost) {
          // Wine itself, now and then on a loaded machine, ends a start before the program
          // runs (the program under wine needs some 13 MB before it does anything): the try
          // is run again.
          ++unstarted;
          pending.push_back(n);
        } else {
          ADD_FAILURE() << "exit " << result.exitCode << " after " << result.seconds << " s, "
                        << result.peakKilobytes << " kB at most, standard error: " << result.err
                        << "standard output: " << result.out;
        }
      }
    }
    swaps = swapper.swaps();
  }
  const std::vector<std::string> escapes = changes(before, snapshot(outside));
  EXPECT_EQ(escapes, std::vector<std::string>{}) << "written outside";
  // Both sides of the race were met: the name inside and the one leading out.
  EXPECT_GT(written, 0);
  EXPECT_GT(refused, 0);
  std::cout << "[ swap     ] " << swap.name << ": " << swap.tries << " tries during " << swaps
            << " swaps, " << written << " written inside, " << refused << " refused, "
            << escapes.size() << " files outside made or changed"
            << (unstarted > 0 ? ", " + std::to_string(unstarted) + " starts of wine retried" : "")
            << "\n";
  for (const auto& [words, count] : refusals)
    std::cout << "             " << count << "x " << words;
  fs::remove_all(outside);
}

std::string swapName(const testing::TestParamInfo<Swap>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Races, WineSwap, testing::ValuesIn(kSwaps), swapName);

// ---------------------------------------------------------------------------------------------
// The file a standard stream is redirected to, named as the output: refused with error 70
// before anything is cut. Wine's standard handles tell no volume (GetFileInformationByHandle
// fails on them); their file index and the time of the last change identify the file.

// What the redirected file holds after the run: the screen text that went to it, the error
// line that went to it, or the answers that came from it.
enum class Holds { screenText, errorLine, answers };

struct Redirected {
  const char* name;
  const char* file;
  // Redirects the stream to `path` in the child (before wine starts).
  std::function<void(const std::string& path)> redirect;
  const char* words;
  Holds holds;
};

void onto(const std::string& path, int descriptor, int flags) {
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0 || ::dup2(fd, descriptor) != descriptor) ::_exit(124);
  ::close(fd);
}

const Redirected kRedirected[] = {
    {"StandardOutput", "o.txt",
     [](const std::string& path) { onto(path, 1, O_WRONLY | O_CREAT | O_TRUNC); },
     "The file standard output goes to", Holds::screenText},
    {"StandardError", "e.txt",
     [](const std::string& path) { onto(path, 2, O_WRONLY | O_CREAT | O_TRUNC); },
     "The file standard error goes to", Holds::errorLine},
    {"StandardInput", "a.txt", [](const std::string& path) { onto(path, 0, O_RDONLY); },
     "The file standard input comes from", Holds::answers},
};

void PrintTo(const Redirected& redirected, std::ostream* os) { *os << redirected.name; }

class WineRedirected : public testing::TestWithParam<Redirected> {};

TEST_P(WineRedirected, IsRefusedBeforeAnythingIsCut) {
  const Redirected& redirected = GetParam();
  RunDirectory dir;
  const std::string path = dir / redirected.file;
  const std::string answers = std::string(redirected.file) + "\n100\n\n";
  const bool answersInTheFile = redirected.holds == Holds::answers;
  writeFile(path, answersInTheFile ? answers : "");
  ChildOptions options = wineOptions(answersInTheFile ? "" : answers);
  options.setup = [&redirected, path] { redirected.redirect(path); };
  const ChildResult result = testing_support::runChild(dir.path(), options, 60s);
  ASSERT_FALSE(result.timedOut);
  ASSERT_NE(result.exitCode, 124) << "could not redirect";
  EXPECT_EQ(result.exitCode, 1);
  const std::string line = "quillborrow: " + std::string(redirected.file) + ": " +
                           redirected.words + " (Permission denied, error 70)\n";
  const std::string file = readFile(path);
  switch (redirected.holds) {
    case Holds::screenText:
      EXPECT_EQ(result.err, line);
      EXPECT_NE(file.find(kFailureMessage), std::string::npos) << file;
      EXPECT_EQ(file.find("This file is generated"), std::string::npos) << "sentences written";
      break;
    case Holds::errorLine:
      EXPECT_EQ(file, line) << "the file holds more than the error line";
      break;
    case Holds::answers:
      EXPECT_EQ(result.err, line);
      EXPECT_EQ(file, answers) << "the answers were replaced";
      break;
  }
}

std::string redirectedName(const testing::TestParamInfo<Redirected>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Streams, WineRedirected, testing::ValuesIn(kRedirected), redirectedName);

// ---------------------------------------------------------------------------------------------
// A FIFO as the output. Wine opens a FIFO without waiting (and, were the program to ask for a
// right to read, as a reader of its own, which would drop what nobody read): without a reader
// it is a device error, a reader gets everything, a reader that goes is a device error.

// A reader of a FIFO on a thread of its own: it waits for a writer (at most a minute), reads
// at most `limit` bytes or to the end, then closes its end.
class FifoReader {
 public:
  FifoReader(const std::string& fifo, std::size_t limit)
      : thread_([this, fifo, limit] {
          const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
          if (fd < 0) return;
          const auto deadline = std::chrono::steady_clock::now() + 60s;
          char buffer[65536];
          while (received_.size() < limit && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - received_.size()));
            if (n > 0) {
              received_.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 && !received_.empty()) {
              break;  // the writer has gone
            } else if (n == 0) {
              std::this_thread::sleep_for(10ms);  // no writer yet
            }
          }
          ::close(fd);
        }) {}
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;
  ~FifoReader() {
    if (thread_.joinable()) thread_.join();
  }
  const std::string& finish() {
    if (thread_.joinable()) thread_.join();
    return received_;
  }

 private:
  std::string received_;
  std::thread thread_;
};

// Standard output a FIFO (with a reader), named as the output: its handle is a pipe's under
// wine, and still tells the FIFO's index.
TEST(WineRedirected, AFifoStandardOutputNamedAsTheOutputIsRefused) {
  RunDirectory dir;
  const std::string fifo = dir / "putki.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  FifoReader reader(fifo, std::string::npos);
  ChildOptions options = wineOptions("putki.txt\n100\n\n");
  options.setup = [fifo] { onto(fifo, 1, O_WRONLY); };
  const ChildResult result = testing_support::runChild(dir.path(), options, 60s);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "quillborrow: putki.txt: The file standard output goes to (Permission denied, error "
            "70)\n");
  const std::string received = reader.finish();
  EXPECT_NE(received.find(kFailureMessage), std::string::npos) << received;
  EXPECT_EQ(received.find("This file is generated"), std::string::npos) << "sentences written";
}

// A few sentences would fit in the pipe a reader of the program's own would make (and be
// dropped with it, exit 0), many would fill it and wait for ever: both are refused at once.
TEST(WineFifoOutput, WithoutAReaderIsADeviceError) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string input;
  } cases[] = {
      {"batch mode, 3", {"-n", "3", "-o", "putki.txt"}, ""},
      {"batch mode, 100000", {"-n", "100000", "-o", "putki.txt"}, ""},
      {"dialogue, 100000", {}, "putki.txt\n100000\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunDirectory dir;
    ASSERT_EQ(::mkfifo((dir / "putki.txt").c_str(), 0644), 0);
    const auto started = std::chrono::steady_clock::now();
    const ChildResult result =
        testing_support::runChild(dir.path(), wineOptions(c.input, c.arguments), 60s);
    ASSERT_FALSE(result.timedOut) << "waited for a reader";
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "quillborrow: putki.txt: A device which does not exist was specified (Device I/O "
              "error, error 57)\n");
    if (c.arguments.empty()) {
      EXPECT_NE(result.out.find(kFailureMessage), std::string::npos);
    }
    std::cout << "[ fifo     ] no reader, " << c.what << ": refused after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - started)
                     .count()
              << " ms\n";
  }
}

TEST(WineFifoOutput, TheReaderGetsEverySentenceAndTheNotice) {
  RunDirectory dir;
  const std::string fifo = dir / "putki.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  FifoReader reader(fifo, std::string::npos);
  const ChildResult result =
      testing_support::runChild(dir.path(), wineOptions("putki.txt\n20000\n\n"), 60s);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  bool whole = false;
  const std::vector<std::string> lines = testing_support::splitLines(reader.finish(), whole);
  EXPECT_TRUE(whole);
  ASSERT_EQ(lines.size(), 20002u);
  for (std::size_t i = 0; i < 20000; ++i) {
    if (!testing_support::sentences().isSentence(lines[i])) {
      ADD_FAILURE() << "line " << i + 1 << ": " << lines[i];
      break;
    }
  }
  EXPECT_EQ(lines.back(), testing_support::kNotice);
}

TEST(WineFifoOutput, AReaderThatGoesIsADeviceError) {
  RunDirectory dir;
  const std::string fifo = dir / "putki.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  FifoReader reader(fifo, 100);
  const ChildResult result =
      testing_support::runChild(dir.path(), wineOptions("putki.txt\n10000000\n\n"), 60s);
  ASSERT_FALSE(result.timedOut) << "went on writing for nobody";
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "quillborrow: putki.txt: No process is on the other end of the pipe (Device I/O "
            "error, error 57)\n");
  EXPECT_NE(result.out.find(kFailureMessage), std::string::npos);
  EXPECT_EQ(reader.finish().size(), 100u);
}

// Whether the process holds `target` open (wine hands a file's descriptor to the program when
// it first reads or writes it).
bool holdsOpen(pid_t pid, const std::string& target) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code linkError;
    if (fs::read_symlink(entry.path(), linkError).string() == target) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// A FIFO as a word list whose writer comes only after the program has opened it. Wine opens a
// FIFO without waiting for a writer and reads it as ended until one comes: the load waits for
// the writer and reads what it writes, in the dialogue (kamat\) and in the batch mode
// (--lists).

TEST(WineFifoList, WaitsForAWriterThatComesLater) {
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
    Child child(dir.path(), wineOptions(c.input, c.arguments));
    ASSERT_TRUE(testing_support::waitUntil([&] { return holdsOpen(child.pid(), opened); }, 30s))
        << "the program never read the list";
    std::this_thread::sleep_for(300ms);  // the program has found no writer by now
    {
      const int writer = ::open(list.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(writer, 0) << "the program does not hold the FIFO open for reading";
      const std::string entries = "AAA\r\nBBB\r\n";
      EXPECT_EQ(::write(writer, entries.data(), entries.size()),
                static_cast<ssize_t>(entries.size()));
      ::close(writer);
    }
    const ChildResult result = child.wait(60s);
    ASSERT_FALSE(result.timedOut) << "went on waiting after the writer had gone";
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string text = c.arguments.empty() ? readFile(dir / "lauseet.txt") : result.out;
    std::vector<std::string> lines;
    for (std::size_t at = 0, end = 0; (end = text.find('\n', at)) != std::string::npos;
         at = end + 1) {
      lines.push_back(text.substr(at, end - at));
    }
    if (c.arguments.empty()) {
      ASSERT_EQ(lines.size(), 5u) << text;  // and the notice after an empty line
      lines.resize(3);
    }
    ASSERT_EQ(lines.size(), 3u) << text;
    for (const std::string& line : lines) {
      EXPECT_TRUE(line.starts_with("AAA ") || line.starts_with("BBB ")) << line;
    }
  }
}

}  // namespace
