// The real host's files in a temporary directory, through the file service.
#include "platform/linux/linux_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "runtime/message_table.h"
#include "runtime/text_file.h"
#include "support/openat2.h"
#include "support/pipe.h"
#include "support/printers.h"
#include "support/raised_error.h"
#include "support/read_channel.h"
#include "support/scratch_directory.h"
#include "support/test_host.h"

namespace platform {

// The host's own enumeration, printed by name as the shared ones are (support/printers.h).
inline void PrintTo(LinuxFileSystem::Containment value, std::ostream* os) {
  using E = LinuxFileSystem::Containment;
  static constexpr testing_support::EnumName<E> kNames[] = {
      {E::kernel, "kernel"},
      {E::componentWalk, "componentWalk"},
  };
  testing_support::printEnum(value, kNames, os);
}

}  // namespace platform

namespace error = runtime::error;

namespace {

namespace fs = std::filesystem;
using platform::FileFailure;
using runtime::TextFile;
using testing_support::raisedError;
using Mode = runtime::TextFile::Mode;

struct LinuxFileSystem : ::testing::Test {
  // The root is a directory of the scratch directory, so that there is room beside it.
  testing_support::ScratchDirectory scratch{"quillborrow-files"};
  fs::path root = scratch.path() / "start";
  testing_support::TestHost rig;
  runtime::ErrorTrap trap{rig.host};
  std::unique_ptr<platform::LinuxFileSystem> host;
  std::unique_ptr<TextFile> files;

  LinuxFileSystem() {
    fs::create_directory(root);
    rebuild(platform::LinuxFileSystem::Containment::kernel);
  }
  // A fresh file system over the same root.
  void rebuild(platform::LinuxFileSystem::Containment containment, int wakeFd = -1) {
    files.reset();
    host = std::make_unique<platform::LinuxFileSystem>(
        root.c_str(), platform::WakeDescriptor(wakeFd), containment);
    files = std::make_unique<TextFile>(*host, trap);
  }
  ~LinuxFileSystem() override {
    files.reset();
    host.reset();
  }

  // A file below the root (or, with "..", beside it).
  void put(const fs::path& relative, const std::string& bytes) {
    scratch.put(fs::path("start") / relative, bytes);
  }
  std::string get(const fs::path& path) { return scratch.get(path); }
  std::string readChannel(int channel) { return testing_support::readChannel(*files, channel); }
  int error(const std::function<void()>& statement) { return raisedError(trap, statement); }
};

TEST_F(LinuxFileSystem, ReadsWithoutRegardToCase) {
  put("KAMAT/Kuka.DAT", "ab\r\n\x1Azz");
  for (const char* name :
       {"kamat\\kuka.dat", "KAMAT/KUKA.DAT", "\\Kamat\\kuka.dat", "c:kamat\\kuka.dat"}) {
    SCOPED_TRACE(name);
    files->open(name, 1, Mode::input);
    EXPECT_EQ(readChannel(1), "ab\r\n");
    files->close(1);
  }
}

TEST_F(LinuxFileSystem, ExactSpellingWinsThenByteOrder) {
  put("dir/x.dat", "lower");
  put("dir/X.DAT", "upper");
  files->open("dir\\x.dat", 1, Mode::input);
  EXPECT_EQ(readChannel(1), "lower");
  files->close(1);
  files->open("dir\\X.dat", 1, Mode::input);
  EXPECT_EQ(readChannel(1), "upper");
}

TEST_F(LinuxFileSystem, CreatesUnderTheNameAsTypedAfterTheShortNameRules) {
  struct Case {
    const char* typed;
    const char* host;
  };
  const Case cases[] = {{"sentences", "sentence.s"}, {"Out.TXT", "Out.TXT"}, {"a.text", "a.tex"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    files->open(c.typed, 1, Mode::output);
    files->writeText(1, "line");
    files->endLine(1);
    files->close(1);
    EXPECT_EQ(get(root / c.host), "line\r\n");
  }
  EXPECT_FALSE(fs::exists(root / "sentences"));
}

TEST_F(LinuxFileSystem, ReplacesAnExistingFileFoundWithoutRegardToCase) {
  put("OUT.TXT", std::string(2000, 'z'));
  files->open("out.txt", 1, Mode::output);
  files->writeText(1, "short");
  files->endLine(1);
  files->close(1);
  EXPECT_EQ(get(root / "OUT.TXT"), "short\r\n");
  EXPECT_FALSE(fs::exists(root / "out.txt"));
}

TEST_F(LinuxFileSystem, TruncationEmptiesAFileAndLeavesAnEmptyOneEmpty) {
  put("full.txt", "some bytes");
  put("empty.txt", "");
  for (const char* name : {"full.txt", "empty.txt"}) {
    SCOPED_TRACE(name);
    const platform::OpenResult opened = host->openWrite(name);
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(host->truncate(opened.handle).ok());
    EXPECT_EQ(host->write(opened.handle, "new", 3).count, 3u);
    host->close(opened.handle);
    EXPECT_EQ(get(root / name), "new");
  }
  EXPECT_FALSE(host->truncate(-1).ok());
}

TEST_F(LinuxFileSystem, FailuresOfOpening) {
  put("kamat/kuka.dat", "x");
  put("file.txt", "x");
  put("../outside.txt", "secret");  // beside the root, out of reach
  fs::create_directory(root / "kamat" / "tekee.dat");
  struct Case {
    const char* name;
    Mode mode;
    int error;
  };
  const Case cases[] = {
      {"kamat\\kohde.dat", Mode::input, error::fileNotFound},
      {"nodir\\kuka.dat", Mode::input, error::pathNotFound},
      {"nodir\\out.txt", Mode::output, error::pathNotFound},
      {"file.txt\\x", Mode::input, error::pathNotFound},
      {"kamat\\tekee.dat", Mode::input, error::pathFileAccessError},
      {"kamat\\tekee.dat", Mode::output, error::pathFileAccessError},
      {"kamat", Mode::input, error::pathFileAccessError},
      {"..\\outside.txt", Mode::input, error::badFileName},
      {"\\..\\outside.txt", Mode::input, error::badFileName},
      {"kamat\\..\\..\\outside.txt", Mode::input, error::badFileName},
      {"e:\\outside.txt", Mode::input, error::deviceUnavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error([&] { files->open(c.name, 2, c.mode); }), c.error);
    EXPECT_FALSE(files->isOpen(2));
  }
  if (::geteuid() != 0) {  // rights do not stop the superuser
    fs::permissions(root / "file.txt", fs::perms::owner_read);
    EXPECT_EQ(error([&] { files->open("file.txt", 2, Mode::output); }), error::pathFileAccessError);
  }
}

// A device elsewhere may be read through a link (the lists may live anywhere), but nothing is
// written through a link that leads out.
TEST_F(LinuxFileSystem, ADeviceOutsideIsReadThroughALinkButNotWritten) {
  fs::create_symlink("/dev/null", root / "null");
  files->open("null", 1, Mode::input);
  EXPECT_TRUE(files->isCharacterDevice(1));
  EXPECT_TRUE(files->atEnd(1));
  files->close(1);
  EXPECT_EQ(error([&] { files->open("null", 1, Mode::output); }), error::pathFileAccessError);
}

TEST_F(LinuxFileSystem, AnUnpartneredFifoDoesNotHang) {
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
  files->open("pipe", 1, Mode::input);  // no writer: the open returns at once
  EXPECT_TRUE(files->isCharacterDevice(1));
  // No writer yet is no end: the read waits for a writer, and ends when it has come and gone.
  std::atomic<bool> came{false};
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    came = true;
    const int fd = ::open((root / "pipe").c_str(), O_WRONLY | O_NONBLOCK);
    ::close(fd);
  });
  EXPECT_TRUE(files->atEnd(1));
  EXPECT_TRUE(came) << "the end came before the writer did";
  writer.join();
  files->close(1);
  // No reader: a device that nobody serves.
  EXPECT_EQ(error([&] { files->open("pipe", 1, Mode::output); }), error::deviceIoError);
}

TEST_F(LinuxFileSystem, ListingReportsDirectories) {
  put("d/f", "x");
  fs::create_directory(root / "d" / "sub");
  fs::create_directory_symlink(root / "d" / "sub", root / "d" / "link");
  const platform::ListResult listing = host->list("d", platform::Access::read);
  ASSERT_EQ(listing.failure, FileFailure::none);
  std::map<std::string, bool> seen;
  for (const auto& entry : listing.entries) seen[entry.name] = entry.directory;
  EXPECT_EQ(seen, (std::map<std::string, bool>{{"f", false}, {"link", true}, {"sub", true}}));
  EXPECT_EQ(host->list("missing", platform::Access::read).failure, FileFailure::pathNotFound);
  EXPECT_EQ(host->list("d/f", platform::Access::read).failure, FileFailure::pathNotFound);
}

// ---------------------------------------------------------------------------------------------
// Containment: what is written stays below the root, by the kernel's lookup and by the walk.

using Containment = platform::LinuxFileSystem::Containment;

struct Escape {
  const char* what;
  const char* typed;                                  // the output name
  std::function<void(const fs::path& root)> prepare;  // links below the root
  int error;                                          // 0: written, at `written`
  const char* written;
};

class LinuxFileSystemContainment : public LinuxFileSystem,
                                   public testing::WithParamInterface<Containment> {};

TEST_P(LinuxFileSystemContainment, WritesNeverLeaveTheRootButLinksInsideWork) {
  const fs::path outside = root.parent_path() / "outside";
  const auto rel = [](const char* target, const fs::path& link) {
    fs::create_symlink(target, link);
  };
  const Escape cases[] = {
      {"a link out", "out.txt",
       [&](const fs::path& r) { rel("../outside/target.txt", r / "out.txt"); },
       error::pathFileAccessError, nullptr},
      {"an absolute link out", "out.txt",
       [&](const fs::path& r) { fs::create_symlink(outside / "target.txt", r / "out.txt"); },
       error::pathFileAccessError, nullptr},
      {"a linked folder", "sub\\new.txt",
       [&](const fs::path& r) { fs::create_directory_symlink(outside, r / "sub"); },
       error::pathFileAccessError, nullptr},
      {"a linked kamat", "kamat\\new.txt",
       [&](const fs::path& r) { rel("../outside", r / "kamat"); }, error::pathFileAccessError,
       nullptr},
      {"a link differing in case", "out.txt",
       [&](const fs::path& r) { rel("../outside/target.txt", r / "Out.txt"); },
       error::pathFileAccessError, nullptr},
      {"a link climbing out through a folder inside", "up.txt",
       [&](const fs::path& r) {
         fs::create_directory(r / "d");
         rel("d/../../outside/target.txt", r / "up.txt");
       },
       error::pathFileAccessError, nullptr},
      {"a link through the system's own links", "fd.txt",
       [&](const fs::path& r) { rel("/proc/self/cwd/target.txt", r / "fd.txt"); },
       error::pathFileAccessError, nullptr},
      {"a link to nothing inside", "none.txt",
       [&](const fs::path& r) { rel("gone.txt", r / "none.txt"); }, error::pathFileAccessError,
       nullptr},
      {"a link inside", "in.txt",
       [&](const fs::path& r) {
         fs::create_directory(r / "real");
         std::ofstream(r / "real" / "t.txt") << "old contents";
         rel("real/t.txt", r / "in.txt");
       },
       0, "real/t.txt"},
      {"a link inside through a folder and back", "back.txt",
       [&](const fs::path& r) {
         fs::create_directories(r / "a" / "b");
         std::ofstream(r / "a" / "t.txt") << "old";
         rel("a/b/../t.txt", r / "back.txt");
       },
       0, "a/t.txt"},
      {"a linked folder inside", "lnk\\new.txt",
       [&](const fs::path& r) {
         fs::create_directory(r / "folder");
         rel("folder", r / "lnk");
       },
       0, "folder/new.txt"},
      {"an absolute link to a place inside", "abs.txt",
       [&](const fs::path& r) {
         fs::create_directory(r / "real");
         std::ofstream(r / "real" / "a.txt") << "old";
         fs::create_symlink(fs::canonical(r) / "real" / "a.txt", r / "abs.txt");
       },
       0, "real/a.txt"},
  };
  for (const Escape& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh root beside a decoy each time.
    files.reset();
    host.reset();
    fs::remove_all(root);
    fs::remove_all(outside);
    fs::create_directory(root);
    fs::create_directory(outside);
    std::ofstream(outside / "target.txt") << "decoy";
    c.prepare(root);
    rebuild(GetParam());
    EXPECT_EQ(error([&] {
                files->open(c.typed, 1, Mode::output);
                files->writeText(1, "new");
                files->close(1);
              }),
              c.error);
    if (c.written != nullptr) {
      EXPECT_EQ(get(root / c.written), "new");
    }
    EXPECT_EQ(get(outside / "target.txt"), "decoy");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
    EXPECT_EQ(fs::exists(root / "gone.txt"), false);
  }
  // Reading may follow a link anywhere: the lists may live elsewhere.
  fs::remove_all(root / "kamat");
  fs::create_directory_symlink(outside, root / "kamat");
  files->open("kamat\\target.txt", 1, Mode::input);
  EXPECT_EQ(readChannel(1), "decoy");
  files->close(1);
  if (GetParam() == Containment::kernel && testing_support::openat2Missing()) {
    // Without openat2 the kernel's lookup is the walk: the cases above were walked.
    std::cout << "[ note     ] openat2 is missing here: the walk ran for the kernel's lookup\n";
    EXPECT_EQ(host->containment(), Containment::componentWalk);
  } else {
    EXPECT_EQ(host->containment(), GetParam());
  }
}

// The words the host gives for a name refused for leading out.
TEST_P(LinuxFileSystemContainment, RefusalsSayWhy) {
  fs::create_symlink("../x", root / "out.txt");
  rebuild(GetParam());
  const platform::OpenResult out = host->openWrite("out.txt");
  EXPECT_EQ(out.failure, FileFailure::accessDenied);
  EXPECT_EQ(out.reason, "Leads outside the start-up directory");
  fs::create_symlink("missing", root / "dangling.txt");
  const platform::FileStatus made = host->create("dangling.txt");
  EXPECT_EQ(made.failure, FileFailure::accessDenied);
  EXPECT_EQ(made.reason, "Symbolic link to a missing file");
  EXPECT_FALSE(fs::exists(root / "missing"));
  const platform::OpenResult missing = host->openRead("none.txt");
  EXPECT_EQ(missing.failure, FileFailure::notFound);
  EXPECT_EQ(missing.reason, "No such file or directory");
}

// The system's links to open files are never followed for writing, even where the text they
// show names a place below the root: it says nothing of the file they lead to. Here the root is
// this process's own /proc directory and the link one of its descriptors, open on a file there
// (its text, /proc/<pid>/comm, is below the root).
TEST_P(LinuxFileSystemContainment, TheSystemsLinksToOpenFilesAreNotFollowed) {
  const int open = ::open("/proc/self/comm", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(open, 0);
  platform::LinuxFileSystem proc("/proc/self", {}, GetParam());
  const platform::OpenResult written = proc.openWrite("fd/" + std::to_string(open));
  EXPECT_EQ(written.failure, FileFailure::accessDenied);
  EXPECT_EQ(written.reason, "Leads outside the start-up directory");
  if (written.ok()) proc.close(written.handle);
  ::close(open);
}

std::string containmentName(const testing::TestParamInfo<Containment>& param) {
  return param.param == Containment::kernel ? "Kernel" : "ComponentWalk";
}

INSTANTIATE_TEST_SUITE_P(Lookups, LinuxFileSystemContainment,
                         testing::Values(Containment::kernel, Containment::componentWalk),
                         containmentName);

// ---------------------------------------------------------------------------------------------
// Names: code page 437 in the program, UTF-8 on the host.

TEST_F(LinuxFileSystem, NamesAreUtf8OnTheHost) {
  files->open("p\x84\x84.txt", 1, Mode::output);
  files->writeText(1, "x");
  files->close(1);
  EXPECT_EQ(get(root / "p\xc3\xa4\xc3\xa4.txt"), "x");

  put("k\xc3\xa4ytit.txt", "found");  // kaytit with a-umlaut, as a Linux user names it
  put("\xe2\x82\xac.txt", "euro");    // no code page 437 form
  put("raw\x84.txt", "raw");          // not UTF-8 at all
  files->open("K\x84YTIT.TXT", 1, Mode::input);
  EXPECT_EQ(readChannel(1), "found");
  files->close(1);
  std::set<std::string> listed;
  for (const auto& entry : host->list("", platform::Access::read).entries)
    listed.insert(entry.name);
  EXPECT_EQ(listed, (std::set<std::string>{"p\x84\x84.txt", "k\x84ytit.txt"}));
  // The raw name is never matched: writing its spelling makes a UTF-8 file beside it.
  files->open("raw\x84.txt", 1, Mode::output);
  files->writeText(1, "new");
  files->close(1);
  EXPECT_EQ(get(root / "raw\x84.txt"), "raw");
  EXPECT_EQ(get(root / "raw\xc3\xa4.txt"), "new");
}

// ---------------------------------------------------------------------------------------------
// One writer per file: the second is refused before anything is cut.

TEST_F(LinuxFileSystem, ASecondWriterIsRefusedAndTheFileIsNotTouched) {
  put("SAME.TXT", "");
  files->open("same.txt", 1, Mode::output);
  // The first buffer is out, the file cut; what the host holds back is handed to the file.
  files->writeText(1, std::string(1000, 'a'));
  host->flushAll();
  platform::LinuxFileSystem otherHost(root.c_str());
  TextFile other(otherHost, trap);
  EXPECT_EQ(error([&] { other.open("SAME.TXT", 1, Mode::output); }), error::permissionDenied);
  EXPECT_EQ(otherHost.openWrite("SAME.TXT").reason, "Locked by another writer");
  EXPECT_EQ(get(root / "SAME.TXT"), std::string(512, 'a'));
  files->close(1);
  EXPECT_EQ(get(root / "SAME.TXT"), std::string(1000, 'a'));
  // Once the first has closed it, the file is free again.
  other.open("SAME.TXT", 1, Mode::output);
  other.writeText(1, "b");
  other.close(1);
  EXPECT_EQ(get(root / "SAME.TXT"), "b");
}

// ---------------------------------------------------------------------------------------------
// A read that waits (a FIFO whose writer stays silent) ends when a stop request arrives.

TEST_F(LinuxFileSystem, ASilentFifoIsReadUntilAStopRequest) {
  const testing_support::Pipe wake;
  rebuild(Containment::kernel, wake.readEnd());
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
  const int writer = ::open((root / "pipe").c_str(), O_RDWR);  // a writer that stays silent
  ASSERT_GE(writer, 0);
  const platform::OpenResult opened = host->openRead("pipe");
  ASSERT_TRUE(opened.ok());
  ASSERT_EQ(::write(writer, "ab", 2), 2);
  char buffer[16];
  EXPECT_EQ(host->read(opened.handle, buffer, sizeof buffer).count, 2u);  // data is data
  std::thread stop([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    wake.put();
  });
  const platform::TransferResult cut = host->read(opened.handle, buffer, sizeof buffer);
  stop.join();
  EXPECT_EQ(cut.count, 0u);
  EXPECT_EQ(cut.failure, FileFailure::none);
  host->close(opened.handle);
  ::close(writer);
}

}  // namespace
