// The program's files written behind (gathered into large batches under reserved space, and the
// screen text to a file written into reserved space) against the same program writing every
// 512-byte buffer at once and the screen text without reservations: the same clock and answers
// must give the same output file and the same screen text, byte for byte, also where the
// writing fails (a full file system, a file-size limit) or a stop signal ends the run. On a
// nearly full ext4, where direct writes themselves are not repeatable to a file-system block,
// each run is held to what a direct writer guarantees instead.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "process/child_process.h"
#include "process/process_runner.h"
#include "support/missing_tool.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::Child;
using testing_support::ChildOptions;
using testing_support::ChildOutput;
using testing_support::ChildResult;
using testing_support::echoedSentences;
using testing_support::kFailureMessage;
using testing_support::kNotice;
using testing_support::RunDirectory;
using testing_support::withoutLineEnds;

// Where the output file lives.
enum class Place {
  runDirectory,  // the run directory, on the system's temporary file system
  tmpfs,         // a tmpfs of the given size, mounted for the run
  ext4,          // an ext4 image of the given size on a loop device, mounted for the run
};

// Where the screen text (standard output) goes.
enum class Screen {
  file,     // a file in the run directory
  beside,   // a file on the output file's own file system
  pipe,     // a pipe the test drains
  ownFs,    // a file on a tmpfs of the row's size of its own (the output file stays outside)
  refused,  // /dev/full, which refuses every write
};

enum class Check {
  identical,   // both ways give the same bytes and the same end
  invariants,  // each way keeps what a direct writer guarantees
};

struct Row {
  const char* name;
  long sentences;
  Place place;
  const char* size;  // of the tmpfs or the ext4 image (the screen's own tmpfs for ownFs)
  const char* mkfs;  // mkfs.ext4 options
  Screen screen;
  rlim_t sizeLimit;  // RLIMIT_FSIZE, or RLIM_INFINITY
  bool ignoreXfsz;   // SIGXFSZ ignored (otherwise its default, which kills)
  bool stopSignal;   // SIGTERM while the screen text is held up in a full pipe
  Check check;
  int exitCode;  // kAsDirect: whatever the direct writes end with
};

// A limit's signal at its default ends the program unless the program ignores the signal
// itself, and then the limit is a full disk: either way both ways of writing end alike.
constexpr int kAsDirect = -1;

constexpr rlim_t kNoLimit = RLIM_INFINITY;

const Row kRows[] = {
    {"NormalRun", 200000, Place::runDirectory, "", "", Screen::file, kNoLimit, false, false,
     Check::identical, 0},
    {"FullSmallTmpfs", 100000, Place::tmpfs, "200k", "", Screen::pipe, kNoLimit, false, false,
     Check::identical, 1},
    {"FullTmpfs", 200000, Place::tmpfs, "6m", "", Screen::pipe, kNoLimit, false, false,
     Check::identical, 1},
    {"FullTmpfsSharedWithTheScreen", 200000, Place::tmpfs, "8m", "", Screen::beside, kNoLimit,
     false, false, Check::identical, 1},
    // Here the screen text's last write is cut short part-way through its block.
    {"FullTmpfsSharedWithTheScreenMidBlock", 200000, Place::tmpfs, "6m", "", Screen::beside,
     kNoLimit, false, false, Check::identical, 1},
    {"SizeLimit64KiB", 100000, Place::runDirectory, "", "", Screen::pipe, 64 * 1024, true, false,
     Check::identical, 1},
    {"SizeLimitNotWholeBuffers", 100000, Place::runDirectory, "", "", Screen::pipe, 100000, true,
     false, Check::identical, 1},
    {"SizeLimit6MiB", 200000, Place::runDirectory, "", "", Screen::pipe, 6 << 20, true, false,
     Check::identical, 1},
    {"SizeLimit6MiBOnTmpfs", 200000, Place::tmpfs, "64m", "", Screen::pipe, 6 << 20, true, false,
     Check::identical, 1},
    {"SizeLimitSignalled", 200000, Place::runDirectory, "", "", Screen::file, 6 << 20, false, false,
     Check::identical, kAsDirect},
    {"ScreenTextRefused", 200000, Place::runDirectory, "", "", Screen::refused, kNoLimit, false,
     false, Check::identical, 1},
    {"ScreenTextOnAFullTmpfs", 200000, Place::runDirectory, "2m", "", Screen::ownFs, kNoLimit,
     false, false, Check::identical, 1},
    // Room enough for the screen text to be written into reserved space for a while.
    {"ScreenTextOnAFullLargerTmpfs", 200000, Place::runDirectory, "9m", "", Screen::ownFs, kNoLimit,
     false, false, Check::identical, 1},
    {"SizeLimit6MiBScreenToAFile", 200000, Place::runDirectory, "", "", Screen::file, 6 << 20, true,
     false, Check::identical, 1},
    {"StopSignal", 10000000, Place::runDirectory, "", "", Screen::pipe, kNoLimit, false, true,
     Check::identical, 128 + SIGTERM},
    {"NearlyFullExt4", 300000, Place::ext4, "16M", "", Screen::pipe, kNoLimit, false, false,
     Check::invariants, 1},
    {"NearlyFullExt4LargeBlocks", 400000, Place::ext4, "24M", "-b 4096", Screen::pipe, kNoLimit,
     false, false, Check::invariants, 1},
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

bool shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// One run of the program and what it left.
struct Outcome {
  ChildResult result;
  std::string file;
  std::string screen;
  long long allocated = 0;    // bytes the output file takes on its file system
  long long blockSize = 0;    // of that file system
  long long sizeAtStop = -1;  // the output file's size while the screen text was held up
  // The same of the screen text, where it goes to a file.
  long long screenAllocated = 0;
  long long screenBlockSize = 0;
};

class WriteModes : public testing::TestWithParam<Row> {
 protected:
  // Mounts the row's file system at `mountPoint` (nothing for the run directory); the reason
  // when that cannot be done.
  std::string mountFor(const Row& row, const std::string& mountPoint, const std::string& image) {
    if (row.place == Place::runDirectory) return {};
    if (std::string refusal = testing_support::privateMounts(); !refusal.empty()) return refusal;
    if (row.place == Place::tmpfs) return mountTmpfs(row.size, mountPoint);
    // Tools of the set-up's (e2fsprogs, mount): missing, they fail the test.
    for (const char* tool : {"losetup", "mkfs.ext4", "e2fsck"}) {
      if (!shell(std::string("command -v ") + tool)) {
        missingTool_ = std::string(tool) + " is not installed";
        return missingTool_;
      }
    }
    if (!shell("losetup -f")) return "no free loop device";
    if (!shell("truncate -s " + std::string(row.size) + " '" + image + "'") ||
        !shell("mkfs.ext4 -q -F " + std::string(row.mkfs) + " '" + image + "'")) {
      return "cannot make an ext4 image (mkfs.ext4)";
    }
    if (!shell("mount -o loop '" + image + "' '" + mountPoint + "'")) {
      return "cannot mount an ext4 image on a loop device";
    }
    return {};
  }

  std::string mountTmpfs(const char* size, const std::string& mountPoint) {
    if (std::string refusal = testing_support::privateMounts(); !refusal.empty()) return refusal;
    const std::string options = std::string("size=") + size;
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      return "cannot mount a tmpfs: " + std::string(std::strerror(errno));
    }
    return {};
  }

  Outcome run(const Row& row, const char* mode) {
    Outcome outcome;
    RunDirectory dir;
    const std::string mountPoint = dir / "ulos";
    const std::string image = dir / "image";
    fs::create_directory(mountPoint);
    if (const std::string refusal = mountFor(row, mountPoint, image); !refusal.empty()) {
      skipReason_ = refusal;
      return outcome;
    }
    const std::string screenMount = dir / "ruutu";
    if (row.screen == Screen::ownFs) {
      fs::create_directory(screenMount);
      if (const std::string refusal = mountTmpfs(row.size, screenMount); !refusal.empty()) {
        skipReason_ = refusal;
        return outcome;
      }
    }
    const std::string output = mountPoint + "/lauseet.txt";
    std::string screenPath = dir / "ruutu.txt";
    if (row.screen == Screen::beside) screenPath = mountPoint + "/ruutu.txt";
    if (row.screen == Screen::ownFs) screenPath = screenMount + "/ruutu.txt";
    if (row.screen == Screen::refused) screenPath = "/dev/full";

    // The program writes only on the mount of its start-up directory: it is started on the
    // output file's file system, and reads the lists through a link to the run directory's.
    fs::create_directory_symlink("../kamat", mountPoint + "/kamat");
    ChildOptions options;
    options.program = QB_WRITE_MODES;
    options.arguments = {mode, "12", "34", "56", "78"};
    options.input = "lauseet.txt\n" + std::to_string(row.sentences) + "\n\n";
    options.output = row.screen == Screen::pipe ? ChildOutput::pipe : ChildOutput::file;
    const rlim_t limit = row.sizeLimit;
    const bool ignore = row.ignoreXfsz;
    const bool toPath = row.screen != Screen::pipe;
    options.setup = [limit, ignore, toPath, screenPath] {
      if (toPath) {
        const int fd = ::open(screenPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0) ::_exit(123);
        ::dup2(fd, 1);
        ::close(fd);
      }
      if (ignore) ::signal(SIGXFSZ, SIG_IGN);
      const rlimit size{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &size);
    };
    {
      Child child(mountPoint, options);
      if (row.stopSignal) {
        // The screen text fills the pipe and holds the program up at the same point in both
        // runs, asleep in its wait for room; the signal then takes effect at the next stop
        // check, also the same. The pipe is the program's size only once the program has
        // made it so (it asks for a MiB), which it does before its first write: the size is
        // read after the bytes waiting, never before. A program that is still making text is
        // running, not asleep, whatever the pipe holds. (A big write does not top up a
        // part-filled page of the pipe: it may stop a page or so short of the capacity.)
        const auto heldUp = [&] {
          int waiting = 0;
          if (::ioctl(child.outputFd(), FIONREAD, &waiting) != 0) return false;
          const int capacity = ::fcntl(child.outputFd(), F_GETPIPE_SZ);
          return waiting >= capacity - 8192 && testing_support::processState(child.pid()) == 'S';
        };
        EXPECT_TRUE(testing_support::waitUntil(heldUp, 120s))
            << "the screen text never held the program up";
        std::error_code error;
        outcome.sizeAtStop = static_cast<long long>(fs::file_size(output, error));
        child.signal(SIGTERM);
      }
      outcome.result = child.wait(120s);
    }
    outcome.file = testing_support::readFile(output);
    if (row.screen == Screen::pipe) {
      outcome.screen = outcome.result.out;
    } else if (row.screen != Screen::refused) {
      outcome.screen = testing_support::readFile(screenPath);
    }
    struct stat st {};
    struct statfs fsInfo {};
    if (::stat(output.c_str(), &st) == 0)
      outcome.allocated = static_cast<long long>(st.st_blocks) * 512;
    if (::statfs(mountPoint.c_str(), &fsInfo) == 0) outcome.blockSize = fsInfo.f_bsize;
    if (row.screen != Screen::pipe && row.screen != Screen::refused) {
      if (::stat(screenPath.c_str(), &st) == 0)
        outcome.screenAllocated = static_cast<long long>(st.st_blocks) * 512;
      if (::statfs(screenPath.c_str(), &fsInfo) == 0) outcome.screenBlockSize = fsInfo.f_bsize;
    }
    if (row.place == Place::tmpfs) ::umount2(mountPoint.c_str(), MNT_DETACH);
    if (row.screen == Screen::ownFs) ::umount2(screenMount.c_str(), MNT_DETACH);
    if (row.place == Place::ext4) {
      EXPECT_TRUE(shell("umount '" + mountPoint + "'"));
      EXPECT_TRUE(shell("e2fsck -fn '" + image + "'")) << mode << ": the file system is damaged";
    }
    return outcome;
  }

  std::string skipReason_;
  std::string missingTool_;
};

TEST_P(WriteModes, WriteBehindEndsAsDirectWrites) {
  const Row& row = GetParam();
  const Outcome direct = run(row, "direct");
  REQUIRE_TOOL(missingTool_);
  if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
  const Outcome behind = run(row, "behind");
  ASSERT_FALSE(direct.result.timedOut);
  ASSERT_FALSE(behind.result.timedOut);
  for (const Outcome* outcome : {&direct, &behind}) {
    const char* mode = outcome == &direct ? "direct" : "behind";
    SCOPED_TRACE(mode);
    if (row.exitCode != kAsDirect) {
      EXPECT_EQ(outcome->result.exitCode, row.exitCode) << outcome->result.err;
    } else {
      EXPECT_NE(outcome->result.exitCode, 0) << "the limit was never met";
      EXPECT_EQ(outcome->result.exitCode, direct.result.exitCode) << outcome->result.err;
    }
    const bool screenFails = row.screen == Screen::refused || row.screen == Screen::ownFs;
    if (row.exitCode == 1 && !screenFails) {
      EXPECT_NE(outcome->result.err.find(", error 61)"), std::string::npos) << outcome->result.err;
    }
    if (screenFails) {
      // The screen text is lost, and said so at the end; the file is written whole.
      EXPECT_EQ(outcome->result.err, "quillborrow: standard output: No space left on device\n");
      EXPECT_TRUE(outcome->file.ends_with("\r\n" + kNotice + "\r\n")) << "the file is not whole";
      EXPECT_EQ(std::count(outcome->file.begin(), outcome->file.end(), '\n'), row.sentences + 2);
    }
    if (row.exitCode != 0 && !row.stopSignal && !screenFails) {
      EXPECT_EQ(outcome->file.size() % 512, 0u) << "the file does not end on a whole buffer";
    }
  }
  std::cout << "[ writes   ] " << row.name << ": direct " << direct.file.size() << " bytes ("
            << direct.allocated << " allocated), behind " << behind.file.size() << " bytes ("
            << behind.allocated << " allocated)\n";

  if (row.check == Check::identical) {
    EXPECT_EQ(behind.result.exited, direct.result.exited);
    EXPECT_EQ(behind.file.size(), direct.file.size());
    EXPECT_TRUE(behind.file == direct.file) << "the output files differ";
    EXPECT_EQ(behind.screen.size(), direct.screen.size());
    EXPECT_TRUE(behind.screen == direct.screen) << "the screen texts differ";
    EXPECT_EQ(behind.result.err, direct.result.err);  // the same error, with the host's reason
    EXPECT_EQ(behind.sizeAtStop, direct.sizeAtStop) << "the file was behind the screen";
    // Nothing stays reserved past the end of the file, or of the screen text.
    EXPECT_LE(behind.allocated, direct.allocated + 2 * direct.blockSize);
    EXPECT_LE(behind.screenAllocated, direct.screenAllocated + 2 * direct.screenBlockSize);
    return;
  }

  // A nearly full ext4: direct writes themselves vary by a file-system block from run to run.
  // Each run must keep whole buffers of the full run's file, report the failure at the sentence
  // that filled the failing buffer, and give back what it reserved.
  Row unlimited = row;
  unlimited.place = Place::runDirectory;
  const Outcome full = run(unlimited, "direct");
  ASSERT_EQ(full.result.exitCode, 0) << full.result.err;
  for (const Outcome* outcome : {&direct, &behind}) {
    SCOPED_TRACE(outcome == &direct ? "direct" : "behind");
    ASSERT_LT(outcome->file.size(), full.file.size());
    EXPECT_EQ(full.file.compare(0, outcome->file.size(), outcome->file), 0)
        << "the file is not the beginning of the full run's";
    // The failing buffer is the 512 bytes after the file's end: the sentence that takes its
    // last byte's place is the one being written when it fails, and is not shown.
    const std::size_t failingEnd = outcome->file.size() + 512;
    std::size_t shownEnd = 0;
    for (std::size_t end = full.file.find("\r\n");
         end != std::string::npos && end + 2 <= failingEnd; end = full.file.find("\r\n", end + 2)) {
      shownEnd = end + 2;
    }
    EXPECT_TRUE(echoedSentences(outcome->screen) == withoutLineEnds(full.file.substr(0, shownEnd)))
        << "the screen does not end at the sentence that filled the failing buffer";
    EXPECT_LT(outcome->allocated - static_cast<long long>(outcome->file.size()),
              3 * outcome->blockSize)
        << "space stays reserved past the end of the file";
  }
  const long long apart =
      static_cast<long long>(behind.file.size()) - static_cast<long long>(direct.file.size());
  EXPECT_LE(std::llabs(apart), direct.blockSize) << "more than a file-system block apart";
}

// Standard error in the same file as standard output (2>&1): the diagnostic follows the screen
// text, and no space stays reserved past the end of the file.
TEST(ScreenTextToAFile, WithTheDiagnosticInTheSameFileKeepsNothingReserved) {
  RunDirectory dir;
  fs::remove(dir / "kamat/kuka.dat");
  const std::string screen = dir / "screen.txt";
  ChildOptions options;
  options.setup = [&screen] {
    const int fd = ::open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) ::_exit(123);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
  };
  const ChildResult result = Child(dir.path(), options).wait(60s);
  ASSERT_EQ(result.exitCode, 1);
  const std::string text = testing_support::readFile(screen);
  EXPECT_TRUE(text.ends_with(
      "\nquillborrow: kamat/kuka.dat: No such file or directory (File not found, error 53)\n"))
      << text;
  EXPECT_NE(text.find(kFailureMessage), std::string::npos) << text;
  struct stat st {};
  struct statfs fsInfo {};
  ASSERT_EQ(::stat(screen.c_str(), &st), 0);
  ASSERT_EQ(::statfs(screen.c_str(), &fsInfo), 0);
  const auto block = static_cast<long long>(fsInfo.f_bsize);
  const long long wholeBlocks = (static_cast<long long>(st.st_size) + block - 1) / block * block;
  EXPECT_LE(static_cast<long long>(st.st_blocks) * 512, wholeBlocks + block)
      << "space stays reserved past the end of the file";
}

std::string rowName(const testing::TestParamInfo<Row>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Hosts, WriteModes, testing::ValuesIn(kRows), rowName);

}  // namespace
