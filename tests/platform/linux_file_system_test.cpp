// The real host's files in a temporary directory, through the file service.
#include "platform/linux/linux_file_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/text_file.h"
#include "support/raised_error.h"
#include "support/test_host.h"

namespace {

namespace fs = std::filesystem;
using platform::FileFailure;
using runtime::TextFile;
using testing_support::raisedError;
using Mode = runtime::TextFile::Mode;

// Gives each test a real directory of its own, with a LinuxFileSystem rooted in it and a TextFile
// over that. Tests lay out and inspect files with put and get, which bypass the service, so what
// the service does is checked against the disk itself. Failures raised by TextFile arrive in the
// trap, where error() picks up their number.
struct LinuxFiles : ::testing::Test {
  fs::path root;
  testing_support::TestHost rig;
  runtime::ErrorTrap trap{rig.host};
  std::unique_ptr<platform::LinuxFileSystem> host;
  std::unique_ptr<TextFile> files;

  LinuxFiles() {
    // mkdtemp replaces the six X's in place, so the string must be writable and holds the real
    // path afterwards.
    std::string pattern = (fs::temp_directory_path() / "quillborrow-files-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    // The root is one level below the temporary directory, so a file put at ../outside.txt is
    // outside the root yet still inside what the destructor removes.
    root = fs::path(pattern) / "start";
    fs::create_directory(root);
    host = std::make_unique<platform::LinuxFileSystem>(root.c_str());
    files = std::make_unique<TextFile>(*host, trap);
  }
  ~LinuxFiles() override {
    // files was built on *host, so it goes first, and both go before the directory under them is
    // deleted.
    files.reset();
    host.reset();
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root.parent_path(), ignored);
  }

  void put(const fs::path& relative, const std::string& bytes) {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative, std::ios::binary) << bytes;
  }
  std::string get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  std::string readChannel(int channel) {
    std::string bytes;
    // readByte gives an int, so kEnd can be told from a byte; it ends the loop and is not added to
    // the result.
    for (int b = files->readByte(channel); b != TextFile::kEnd; b = files->readByte(channel)) {
      bytes.push_back(static_cast<char>(b));
    }
    return bytes;
  }
  int error(const std::function<void()>& statement) { return raisedError(trap, statement); }
};

TEST_F(LinuxFiles, ReadsWithoutRegardToCase) {
  // Reading ends at the 0x1A byte: neither it nor the "zz" after it comes back, though both are in
  // the file. A leading backslash and the c: prefix both lead to the root.
  put("KAMAT/Kuka.DAT", "ab\r\n\x1Azz");
  for (const char* name :
       {"kamat\\kuka.dat", "KAMAT/KUKA.DAT", "\\Kamat\\kuka.dat", "c:kamat\\kuka.dat"}) {
    SCOPED_TRACE(name);
    files->open(name, 1, Mode::input);
    EXPECT_EQ(readChannel(1), "ab\r\n");
    files->close(1);
  }
}

// X.dat matches neither file exactly, so byte order decides: 'X' (0x58) sorts before 'x' (0x78),
// and X.DAT is read.
TEST_F(LinuxFiles, ExactSpellingWinsThenByteOrder) {
  put("dir/x.dat", "lower");
  put("dir/X.DAT", "upper");
  files->open("dir\\x.dat", 1, Mode::input);
  EXPECT_EQ(readChannel(1), "lower");
  files->close(1);
  files->open("dir\\X.dat", 1, Mode::input);
  EXPECT_EQ(readChannel(1), "upper");
}

TEST_F(LinuxFiles, CreatesUnderTheNameAsTypedAfterTheShortNameRules) {
  struct Case {
    const char* typed;
    const char* host;
  };
  // "sentences" has nine characters: eight make the name and the ninth becomes the extension. In
  // "a.text" the extension is cut to three. Letter case stays as typed.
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

TEST_F(LinuxFiles, ReplacesAnExistingFileFoundWithoutRegardToCase) {
  // Far longer than the seven bytes written below, so any old data left behind would show.
  put("OUT.TXT", std::string(2000, 'z'));
  files->open("out.txt", 1, Mode::output);
  files->writeText(1, "short");
  files->endLine(1);
  files->close(1);
  EXPECT_EQ(get(root / "OUT.TXT"), "short\r\n");
  EXPECT_FALSE(fs::exists(root / "out.txt"));
}

TEST_F(LinuxFiles, TruncationEmptiesAFileAndLeavesAnEmptyOneEmpty) {
  put("full.txt", "some bytes");
  put("empty.txt", "");
  for (const char* name : {"full.txt", "empty.txt"}) {
    SCOPED_TRACE(name);
    // openWrite does not cut the file. Without the truncate, "new" over "some bytes" would leave
    // "newe bytes".
    const platform::OpenResult opened = host->openWrite(name);
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(host->truncate(opened.handle).ok());
    EXPECT_EQ(host->write(opened.handle, "new", 3).count, 3u);
    host->close(opened.handle);
    EXPECT_EQ(get(root / name), "new");
  }
  EXPECT_FALSE(host->truncate(-1).ok());
}

TEST_F(LinuxFiles, FailuresOfOpening) {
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
      {"kamat\\kohde.dat", Mode::input, 53},
      {"nodir\\kuka.dat", Mode::input, 76},
      {"nodir\\out.txt", Mode::output, 76},
      {"file.txt\\x", Mode::input, 76},
      {"kamat\\tekee.dat", Mode::input, 75},
      {"kamat\\tekee.dat", Mode::output, 75},
      {"kamat", Mode::input, 75},
      {"..\\outside.txt", Mode::input, 64},
      {"\\..\\outside.txt", Mode::input, 64},
      {"kamat\\..\\..\\outside.txt", Mode::input, 64},
      {"e:\\outside.txt", Mode::input, 68},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error([&] { files->open(c.name, 2, c.mode); }), c.error);
    // A failed open must leave its channel free; the next case uses channel 2 again.
    EXPECT_FALSE(files->isOpen(2));
  }
  if (::geteuid() != 0) {  // rights do not stop the superuser
    fs::permissions(root / "file.txt", fs::perms::owner_read);
    EXPECT_EQ(error([&] { files->open("file.txt", 2, Mode::output); }), 75);
  }
}

// A device elsewhere may be read through a link (the lists may live anywhere), but nothing is
// written through a link that leads out.
TEST_F(LinuxFiles, ADeviceOutsideIsReadThroughALinkButNotWritten) {
  fs::create_symlink("/dev/null", root / "null");
  files->open("null", 1, Mode::input);
  EXPECT_TRUE(files->isCharacterDevice(1));
  EXPECT_TRUE(files->atEnd(1));
  files->close(1);
  EXPECT_EQ(error([&] { files->open("null", 1, Mode::output); }), 75);
}

// A plain blocking open of a FIFO waits for the other end. Here the reader gets end of file at
// once. On Linux a non-blocking open for writing with no reader gives ENXIO, a deviceError in
// ErrnoTable.
TEST_F(LinuxFiles, AnUnpartneredFifoDoesNotHang) {
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
  files->open("pipe", 1, Mode::input);  // no writer: the open returns at once
  EXPECT_TRUE(files->isCharacterDevice(1));
  EXPECT_TRUE(files->atEnd(1));
  files->close(1);
  // No reader: a device that nobody serves.
  EXPECT_EQ(error([&] { files->open("pipe", 1, Mode::output); }), 57);
}

TEST_F(LinuxFiles, ListingReportsDirectories) {
  put("d/f", "x");
  fs::create_directory(root / "d" / "sub");
  // The link must be listed as a directory, so its target's type counts, not its own.
  fs::create_directory_symlink(root / "d" / "sub", root / "d" / "link");
  const platform::ListResult listing = host->list("d", platform::Access::read);
  ASSERT_EQ(listing.failure, FileFailure::none);
  // Collected in a map, the entries compare equal whatever order the host lists them in.
  std::map<std::string, bool> seen;
  for (const auto& entry : listing.entries) seen[entry.name] = entry.directory;
  EXPECT_EQ(seen, (std::map<std::string, bool>{{"f", false}, {"link", true}, {"sub", true}}));
  EXPECT_EQ(host->list("missing", platform::Access::read).failure, FileFailure::pathNotFound);
  EXPECT_EQ(host->list("d/f", platform::Access::read).failure, FileFailure::pathNotFound);
}

TEST(LinuxFailures, ErrnoTable) {
  struct Case {
    int error;
    FileFailure failure;
  };
  // The kernel gives ENOENT for a missing file and for a missing parent alike, so this table alone
  // cannot yield the 53 and 76 that FailuresOfOpening tells apart.
  const Case cases[] = {
      {0, FileFailure::none},
      {ENOENT, FileFailure::notFound},
      {ENOTDIR, FileFailure::pathNotFound},
      {ELOOP, FileFailure::pathNotFound},
      {EACCES, FileFailure::accessDenied},
      {EPERM, FileFailure::accessDenied},
      {EISDIR, FileFailure::accessDenied},
      {EROFS, FileFailure::locked},
      {EBUSY, FileFailure::locked},
      {ETXTBSY, FileFailure::locked},
      {EAGAIN, FileFailure::locked},
      {EMFILE, FileFailure::noFreeHandle},
      {ENFILE, FileFailure::noFreeHandle},
      {ENOSPC, FileFailure::noRoom},
      {EDQUOT, FileFailure::noRoom},
      {EFBIG, FileFailure::noRoom},
      {EIO, FileFailure::deviceError},
      {ENXIO, FileFailure::deviceError},
      {ENODEV, FileFailure::deviceError},
      {EXDEV, FileFailure::accessDenied},
      {EINVAL, FileFailure::other},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::failureFromErrno(c.error), c.failure) << c.error;
  }
}

}  // namespace
