/*
 * Runs the web file system against real scratch directories, and checks which files it agrees to
 * write and where the bytes end up. Refusals are tables of path, failure and reason that
 * `expectRefused` goes through; successful writes mostly go through `written`, which opens,
 * creates if need be, cuts, writes and closes. Without a page the bytes land in the directory on
 * disk, at once or gathered; with `FakePageFiles` they go to the page's files and are handed over
 * at the close. Several tests build on state left by their earlier steps, so the order of those
 * steps matters.
 */
#include "platform/web/web_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/printers.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using platform::Access;
using platform::FileFailure;

// The page's files: each taken file's bytes, and what was handed over.
class FakePageFiles : public platform::PageFiles {
 public:
  // The number returned indexes `files`. Entries are not given back, so `limit` counts the files
  // taken over the whole test, closed ones included.
  int take() override {
    if (static_cast<int>(files.size()) >= limit) return -1;
    files.emplace_back();
    return static_cast<int>(files.size()) - 1;
  }
  platform::TransferResult write(int file, std::uint64_t at, const char* bytes,
                                 std::size_t size) override {
    std::string& data = files[static_cast<std::size_t>(file)];
    // Refused whole, before anything is stored. The check is on this file's own end, while `room`
    // adds up all files, so a write can succeed when `room` says 0.
    if (at + size > space) return {0, FileFailure::noRoom, "full"};
    // Within the space, so within what a string holds on every target.
    const auto from = static_cast<std::size_t>(at);
    if (data.size() < from + size) data.resize(from + size);
    data.replace(from, size, bytes, size);
    return {size, FileFailure::none, {}};
  }
  std::uint64_t room() override {
    std::uint64_t used = 0;
    for (const std::string& f : files) used += f.size();
    return used < space ? space - used : 0;
  }
  platform::FileStatus resize(int file, std::uint64_t size) override {
    if (size > space) return {FileFailure::noRoom, "full"};  // a longer file takes quota too
    files[static_cast<std::size_t>(file)].resize(static_cast<std::size_t>(size));
    return {};
  }
  void handOver(int file, std::string_view name, std::uint64_t size) override {
    // A copy of the first `size` bytes, so later changes to the page's file do not alter what a
    // test compares.
    handed.push_back({std::string(name), files[static_cast<std::size_t>(file)].substr(
                                             0, static_cast<std::size_t>(size))});
  }

  int limit = 2;
  std::uint64_t space = 1 << 20;
  std::vector<std::string> files;
  std::vector<std::pair<std::string, std::string>> handed;
};

// A start-up directory of its own ("run", with a word list) and a directory beside it.
struct Directories : testing_support::ScratchDirectory {
  Directories() : ScratchDirectory("quillborrow-web-fs") {
    put("beside/decoy.txt", "decoy");
    put("run/kamat/kuka.dat", "kuka\r\n");
  }
  std::string run() const { return (base / "run").string(); }
  const fs::path base{path()};
};

// Opening each path for writing is refused as the case says.
struct Refusal {
  const char* path;
  FileFailure failure;
  const char* reason;
};

// Goes on after a mismatch, and the trace names the path. A path expected to be refused is not
// closed, so it would stay open if the opening succeeded.
void expectRefused(platform::FileSystem& files, std::span<const Refusal> refusals) {
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.path);
    const platform::OpenResult opened = files.openWrite(r.path);
    EXPECT_EQ(opened.failure, r.failure);
    EXPECT_EQ(opened.reason, r.reason);
  }
}

// Gives an empty string on success and otherwise a word on which step failed, so that a test can
// compare with "" and show the reason.
std::string written(platform::FileSystem& files, std::string_view path, const std::string& bytes) {
  platform::OpenResult opened = files.openWrite(path);
  // Only a missing file in an existing directory leads to `create`; a missing directory is
  // `pathNotFound` and comes back as a refused opening.
  if (opened.failure == FileFailure::notFound) {
    if (!files.create(path).ok()) return "create refused";
    opened = files.openWrite(path);
  }
  if (!opened.ok()) return "open refused: " + std::string(opened.reason);
  // Opening for writing keeps the old bytes, so without the cut a shorter text would leave the
  // tail of a longer one.
  files.truncate(opened.handle);
  const platform::TransferResult put = files.write(opened.handle, bytes.data(), bytes.size());
  files.close(opened.handle);
  return put.count == bytes.size() ? "" : "short";
}

TEST(WebFileSystem, WritingStaysBelowTheRoot) {
  Directories dirs;
  fs::create_directory(dirs.base / "run" / "real");
  fs::create_symlink("../beside/decoy.txt", dirs.base / "run" / "out.txt");
  fs::create_symlink(dirs.base / "beside" / "decoy.txt", dirs.base / "run" / "abs.txt");
  fs::create_symlink(dirs.base / "run" / "real", dirs.base / "run" / "absin");
  // Reported as access denied and not as not found, so a caller such as `written` does not go on
  // to create a file through the link.
  fs::create_symlink("nowhere", dirs.base / "run" / "dangling.txt");
  fs::create_symlink("../beside", dirs.base / "run" / "sub");
  fs::create_symlink("real", dirs.base / "run" / "in");
  // Ends inside the root but climbs out of it on the way, and that alone is enough for a refusal;
  // `in`, which never climbs, is followed.
  fs::create_symlink("../run/real/x.txt", dirs.base / "run" / "back.txt");
  // The two links name each other, so following them never reaches a file.
  fs::create_symlink("loop2", dirs.base / "run" / "loop1");
  fs::create_symlink("loop1", dirs.base / "run" / "loop2");
  platform::WebFileSystem files(dirs.run().c_str());

  const Refusal refusals[] = {
      {"out.txt", FileFailure::accessDenied, "Leads outside the start-up directory"},
      {"abs.txt", FileFailure::accessDenied, "Leads outside the start-up directory"},
      {"sub/decoy.txt", FileFailure::accessDenied, "Leads outside the start-up directory"},
      {"dangling.txt", FileFailure::accessDenied, "Symbolic link to a missing file"},
      {"loop1", FileFailure::pathNotFound, "Too many levels of symbolic links"},
      {"back.txt", FileFailure::accessDenied, "Leads outside the start-up directory"},
      {"in/x.txt", FileFailure::notFound, "No such file or directory"},
      {"absin/y.txt", FileFailure::notFound, "No such file or directory"},
      {"nodir/x.txt", FileFailure::pathNotFound, "No such file or directory"},
      {"kamat", FileFailure::accessDenied, "Is a directory"},
  };
  // Has to come before the writes below: `in/x.txt` and `absin/y.txt` are expected to be missing
  // still, which also shows that their links were followed.
  expectRefused(files, refusals);
  EXPECT_EQ(files.list("sub", Access::write).failure, FileFailure::accessDenied);
  EXPECT_EQ(files.list("sub", Access::read).failure, FileFailure::none);  // reading may leave
  // A link that stays inside is followed, spelt relative or absolute.
  EXPECT_EQ(written(files, "in/x.txt", "one"), "");
  EXPECT_EQ(written(files, "absin/y.txt", "two"), "");
  // Read by the real path, to show that the bytes went through the link into `real`.
  EXPECT_EQ(dirs.get("run/real/x.txt"), "one");
  EXPECT_EQ(dirs.get("run/real/y.txt"), "two");
  EXPECT_EQ(dirs.get("beside/decoy.txt"), "decoy");
  EXPECT_EQ(fs::directory_iterator(dirs.base / "beside") == fs::directory_iterator(), false);
}

TEST(WebFileSystem, OneWriterAtATimeAndNamesInCodePage437) {
  Directories dirs;
  // The name is UTF-8 on disk, with each a-umlaut as C3 A4; the program's side uses the code page
  // 437 byte 0x84 for it, both in opening and in listing.
  dirs.put("run/p\xc3\xa4\xc3\xa4.txt", "");
  dirs.put("run/\xe2\x82\xac.txt", "");  // no code page 437 form: not listed
  platform::WebFileSystem files(dirs.run().c_str());
  const platform::OpenResult first = files.openWrite("p\x84\x84.txt");
  ASSERT_TRUE(first.ok());
  const platform::OpenResult second = files.openWrite("p\x84\x84.txt");
  // The lock is on the file while the first handle is open; closing that handle lets the third
  // opening through.
  EXPECT_EQ(second.failure, FileFailure::locked);
  files.close(first.handle);
  const platform::OpenResult again = files.openWrite("p\x84\x84.txt");
  EXPECT_TRUE(again.ok());
  files.close(again.handle);

  std::map<std::string, bool> listed;
  // A map, because the order in which a directory is read is not fixed.
  for (const auto& entry : files.list("", Access::read).entries)
    listed[entry.name] = entry.directory;
  EXPECT_EQ(listed, (std::map<std::string, bool>{{"kamat", true}, {"p\x84\x84.txt", false}}));
  EXPECT_EQ(files.openRead("kamat").failure, FileFailure::accessDenied);
  // A missing directory on the way is `pathNotFound`; a missing last name in a directory that
  // exists, as in the next line, is `notFound`.
  EXPECT_EQ(files.openRead("nodir/x").failure, FileFailure::pathNotFound);
  EXPECT_EQ(files.openRead("kamat/x").failure, FileFailure::notFound);
  EXPECT_EQ(files.list("nodir", Access::read).failure, FileFailure::pathNotFound);
}

TEST(WebFileSystem, NeverWritesAFileReadByTheRunNorTheStandardOutputsNorOneWithOtherNames) {
  Directories dirs;
  // Gives the decoy a second name inside the root. No path leads outside here, yet writing to
  // `linked.txt` would change the file in `beside`.
  fs::create_hard_link(dirs.base / "beside" / "decoy.txt", dirs.base / "run" / "linked.txt");
  platform::WebFileSystem files(dirs.run().c_str());
  platform::WebFileSystem lists((dirs.base / "run" / "kamat").string().c_str());
  // Makes what `lists` reads count for `files` as well; it is set up before the reading.
  files.shareReadsWith(lists);
  const platform::OpenResult list = lists.openRead("kuka.dat");
  ASSERT_TRUE(list.ok());
  // The refusal below is expected although the reading is over. It also has to go by the file and
  // not by its spelling: `lists` opened "kuka.dat", `files` is asked for "kamat/kuka.dat".
  lists.close(list.handle);
  // The files standard output, error and input are redirected to.
  const char* const standard[] = {"a.txt", "o.txt", "e.txt"};
  for (int stream = 0; stream < 3; ++stream) {
    dirs.put(std::string("run/") + standard[stream], "");
    struct stat st {};
    ASSERT_EQ(::stat((dirs.base / "run" / standard[stream]).c_str(), &st), 0);
    // A standard stream is known by device and inode number, with no path given, so the file must
    // exist before `stat`. Stream 0 is input, 1 output and 2 error, which is why `a.txt` is the
    // input's.
    files.standardFileIs(stream, st.st_dev, st.st_ino);
  }

  const Refusal refusals[] = {
      {"kamat/kuka.dat", FileFailure::locked, "Read as input by this run"},
      {"o.txt", FileFailure::locked, "The file standard output goes to"},
      {"e.txt", FileFailure::locked, "The file standard error goes to"},
      {"a.txt", FileFailure::locked, "The file standard input comes from"},
      {"linked.txt", FileFailure::accessDenied, "Has other names (hard links)"},
  };
  expectRefused(files, refusals);
  EXPECT_EQ(dirs.get("run/kamat/kuka.dat"), "kuka\r\n");
}

TEST(WebFileSystem, ThePagesFilesTakeTheWritesAndAreHandedOverAtTheClose) {
  Directories dirs;
  dirs.put("run/old.txt", "what was there");
  FakePageFiles page;
  platform::WebFileSystem files(dirs.run().c_str(), &page);

  // An existing file's bytes stay until they are written over or cut.
  const platform::OpenResult old = files.openWrite("old.txt");
  ASSERT_TRUE(old.ok());
  // With no cut before it, the write starts at the beginning and replaces 4 of the 14 bytes,
  // leaving " was there".
  files.write(old.handle, "WHAT", 4);
  files.close(old.handle);
  EXPECT_EQ(page.handed.back(), (std::pair<std::string, std::string>{"old.txt", "WHAT was there"}));
  // The file in memory stays empty, and is the page's from now on.
  EXPECT_EQ(dirs.get("run/old.txt"), "");
  // The bytes now live with the page, so reading the emptied file in memory is refused instead of
  // giving nothing.
  EXPECT_EQ(files.openRead("old.txt").failure, FileFailure::locked);

  // Named for the download as the program named it.
  EXPECT_EQ(written(files, "Lauseet.TXT", std::string(1000, 'x')), "");
  EXPECT_EQ(page.handed.back().first, "Lauseet.TXT");
  EXPECT_EQ(page.handed.back().second, std::string(1000, 'x'));

  // No file of the page's left; a full page is no room, with nothing of the write stored.
  const platform::OpenResult none = files.openWrite("old.txt");
  // `old.txt` and `Lauseet.TXT` have used up the limit of 2, although both are closed.
  EXPECT_EQ(none.failure, FileFailure::noFreeHandle);
  page.limit = 3;
  // The two earlier files hold over 1,000 bytes, so `room` now gives 0. The first 512 bytes still
  // fit in a file of their own; the next would end at 1024, past 600, and is refused at once.
  page.space = 600;
  const platform::OpenResult full = files.openWrite("old.txt");
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(files.write(full.handle, std::string(512, 'a').data(), 512).count, 512u);
  const platform::TransferResult refused =
      files.write(full.handle, std::string(512, 'b').data(), 512);
  EXPECT_EQ(refused.count, 0u);
  EXPECT_EQ(refused.failure, FileFailure::noRoom);
  files.close(full.handle);
  // No trace of "WHAT was there": the new file started from the emptied one in memory. The refused
  // block is absent too.
  EXPECT_EQ(page.handed.back().second, std::string(512, 'a'));
}

// Under Node (gatherWrites) a file's writes are held until the batch is full, a flush or the
// close; a cut sends what is held first and the writes after it are gathered afresh.
TEST(WebFileSystem, GatheredWritesReachTheFileAtAFlushACutAndTheClose) {
  Directories dirs;
  dirs.put("run/old.txt", "what was there");
  platform::WebFileSystem files(dirs.run().c_str());
  platform::FileRoom room;
  // Fixed answers far above what the test writes, so that the result does not depend on the disk
  // or the limits of the machine.
  room.freeBytes = [](const std::string&) { return std::optional<std::uint64_t>(1u << 30); };
  room.sizeLimit = [] { return std::optional(std::numeric_limits<std::uint64_t>::max()); };
  files.gatherWrites(room);

  const platform::OpenResult out = files.openWrite("old.txt");
  ASSERT_TRUE(out.ok());
  EXPECT_TRUE(files.truncate(out.handle).ok());
  EXPECT_EQ(files.write(out.handle, "first ", 6).count, 6u);
  EXPECT_EQ(dirs.get("run/old.txt"), "");  // held
  files.flushAll();
  EXPECT_EQ(dirs.get("run/old.txt"), "first ");
  EXPECT_EQ(files.write(out.handle, "second", 6).count, 6u);
  // The cut empties the file but leaves the write position at 12, after "first " and "second".
  EXPECT_TRUE(files.truncate(out.handle).ok());  // what was held went out before the cut
  EXPECT_EQ(dirs.get("run/old.txt"), "");
  EXPECT_EQ(files.write(out.handle, "third", 5).count, 5u);
  EXPECT_TRUE(files.flush(out.handle).ok());
  // The five bytes go to position 12 of an empty file, and the gap before them reads as zeros.
  EXPECT_EQ(dirs.get("run/old.txt"), std::string(12, '\0') + "third");
  EXPECT_EQ(files.write(out.handle, " end", 4).count, 4u);
  files.close(out.handle);
  // The held " end" follows at position 17, sent by the close alone.
  EXPECT_EQ(dirs.get("run/old.txt"), std::string(12, '\0') + "third end");
}

}  // namespace
