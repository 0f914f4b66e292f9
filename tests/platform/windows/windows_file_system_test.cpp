/*
 * Runs the Windows file system against real files in a scratch directory that each test makes for
 * itself. Most tests prepare files through the tested object or directly through Win32, act on
 * them by relative code page 437 paths, and compare the failure kind and the system's wording.
 * Contents are checked through a second file system object, because a file that one object has
 * read is no longer open to it for writing. The last part covers file identities, junctions and
 * the table of Win32 errors. Write handles have to be closed between steps, since an open one
 * keeps other writers out.
 */
#include "platform/windows/windows_file_system.h"

#include <gtest/gtest.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/printers.h"

namespace {

using platform::Access;
using platform::FileFailure;
using platform::WindowsFileSystem;

// A fresh directory below the temporary directory, removed with its files at the end.
class ScratchDirectory {
 public:
  // The process id in the name keeps test programs that run at the same time apart.
  ScratchDirectory() {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    // GetTempPathW returns a path that ends in a backslash, so the name follows without a
    // separator.
    path_ = std::wstring(temp) + L"qb-files-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount64());
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  // Tests declare the directory before the file system that works in it. Locals are destroyed in
  // reverse order, so the file system is gone by the time the tree is removed.
  ~ScratchDirectory() { removeTree(path_); }
  // A copy would remove the same directory a second time, perhaps while the first is still in use.
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::wstring& path() const { return path_; }
  // Gives an absolute host path for direct Win32 calls. The tested file system takes names
  // relative to its root instead, with forward slashes.
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  // Works depth first, because RemoveDirectoryW takes away only an empty directory. If the search
  // cannot start, just the removal of the directory itself is tried.
  static void removeTree(const std::wstring& directory) {
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW((directory + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = entry.cFileName;
        // Following these two entries would recurse without end or climb out of the scratch
        // directory. In a do-while loop, continue still evaluates the condition, so the search
        // moves on to the next entry.
        if (name == L"." || name == L"..") continue;
        // The prefix switches off the special reading of names, so that files called CON or nul,
        // which one of the tests makes, are deleted as files and not taken for devices.
        const std::wstring path = L"\\\\?\\" + directory + L"\\" + name;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
          removeTree(directory + L"\\" + name);
        } else {
          DeleteFileW(path.c_str());
        }
      } while (FindNextFileW(search, &entry));
      // An open search handle keeps the directory in use, so it has to be closed before the
      // removal below.
      FindClose(search);
    }
    RemoveDirectoryW(directory.c_str());
  }

  std::wstring path_;
};

// A file's bytes, read by a file system of its own on the same root: a file the tested one had
// read would be one it no longer writes.
std::string contents(const WindowsFileSystem& tested, std::string_view path) {
  WindowsFileSystem files(tested.root());
  const platform::OpenResult opened = files.openRead(path);
  // A text that no test writes to a file, so a failed open shows up as such in the comparison and
  // not as an empty file.
  if (!opened.ok()) return "<not opened>";
  std::string bytes;
  char buffer[512];
  for (;;) {
    const platform::TransferResult got = files.read(opened.handle, buffer, sizeof buffer);
    // A count of 0 ends the loop at the end of the file and after a failed read alike; a failure
    // midway therefore shows as contents that are too short. The 1300-byte block of the first test
    // needs at least three turns with this buffer.
    if (got.count == 0) break;
    bytes.append(buffer, got.count);
  }
  files.close(opened.handle);
  return bytes;
}

// Creating and opening are two steps because openWrite does not make a missing file. A failed
// ASSERT leaves only this helper; the calling test goes on.
void writeNew(WindowsFileSystem& files, std::string_view path, std::string_view bytes) {
  ASSERT_TRUE(files.create(path).ok());
  const platform::OpenResult opened = files.openWrite(path);
  ASSERT_TRUE(opened.ok());
  const platform::TransferResult put = files.write(opened.handle, bytes.data(), bytes.size());
  EXPECT_EQ(put.count, bytes.size());
  EXPECT_EQ(put.failure, FileFailure::none);
  // Without the close, a later openWrite of the same file in the test would be refused as locked.
  files.close(opened.handle);
}

TEST(WindowsFileSystem, CreatesWritesCutsAndReads) {
  ScratchDirectory dir;
  WindowsFileSystem files(dir.path());
  std::string block(1300, 'x');
  // The DOS end-of-file character and a lone carriage return, placed on either side of the
  // 512-byte mark. Both must come back unchanged, which shows that nothing is treated as text.
  block[511] = '\x1a';
  block[512] = '\r';
  writeNew(files, "out.txt", block);
  EXPECT_EQ(contents(files, "out.txt"), block);

  // A create of a file that exists leaves it as it is; opening for writing cuts nothing.
  EXPECT_TRUE(files.create("out.txt").ok());
  const platform::OpenResult opened = files.openWrite("out.txt");
  ASSERT_TRUE(opened.ok());
  // Reads the file while the write handle is open, which shows both that opening cut nothing and
  // that a reader is let in.
  EXPECT_EQ(contents(files, "out.txt"), block);
  EXPECT_FALSE(files.isCharacterDevice(opened.handle));
  // Cutting is a separate call. Without it the three bytes written next would replace only the
  // start of the 1300 and leave the other 1297 in place.
  EXPECT_TRUE(files.truncate(opened.handle).ok());
  EXPECT_EQ(files.write(opened.handle, "new", 3).count, 3u);
  files.close(opened.handle);
  EXPECT_EQ(contents(files, "out.txt"), "new");
}

TEST(WindowsFileSystem, ReachesFilesInSubdirectoriesByCodePage437Names) {
  ScratchDirectory dir;
  ASSERT_TRUE(CreateDirectoryW((dir / L"kamat").c_str(), nullptr));
  WindowsFileSystem files(dir.path());
  // Byte 0x84 is ä in code page 437, and the forward slash has to become a directory step on the
  // host.
  writeNew(files, "kamat/p\x84\x84.dat", "a\r\n");
  // On the host the name is UTF-16 (and so UTF-8 on a Linux disk under Wine).
  EXPECT_NE(GetFileAttributesW((dir / L"kamat\\p\u00e4\u00e4.dat").c_str()),
            INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(contents(files, "kamat/p\x84\x84.dat"), "a\r\n");
}

TEST(WindowsFileSystem, ListsEntriesWithCodePage437Names) {
  ScratchDirectory dir;
  ASSERT_TRUE(CreateDirectoryW((dir / L"Sub").c_str(), nullptr));
  for (const wchar_t* name : {L"kuka.dat", L"\u00c4iti.txt", L"euro\u20ac.txt"}) {
    // Made directly through Win32, because the name with the euro sign could not be passed to the
    // file system as a code page 437 name.
    const HANDLE file = CreateFileW((dir / name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
  }
  WindowsFileSystem files(dir.path());
  platform::ListResult listing = files.list("", Access::read);
  ASSERT_EQ(listing.failure, FileFailure::none);
  // The system promises no order for a listing. Strings compare by unsigned byte, so the order is
  // S (0x53), k (0x6B), then Ä (0x8E).
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  // The name with the euro sign has no code page 437 form: it is not listed.
  ASSERT_EQ(listing.entries.size(), 3u);
  EXPECT_EQ(listing.entries[0].name, "Sub");
  EXPECT_TRUE(listing.entries[0].directory);
  EXPECT_EQ(listing.entries[1].name, "kuka.dat");
  EXPECT_FALSE(listing.entries[1].directory);
  EXPECT_EQ(listing.entries[2].name, "\x8eiti.txt");
  // An empty directory is a success with no entries: the "." and ".." that Windows reports are not
  // passed on.
  EXPECT_EQ(files.list("Sub", Access::read).entries.size(), 0u);
  EXPECT_EQ(files.list("Sub", Access::read).failure, FileFailure::none);
}

TEST(WindowsFileSystem, NamesTheShellWouldTakeForDevicesAreFiles) {
  ScratchDirectory dir;
  WindowsFileSystem files(dir.path());
  for (const char* name : {"CON", "nul", "AUX.TXT", "com1", "lpt1.dat"}) {
    SCOPED_TRACE(name);
    // The names vary in case and some have an extension, as the reserved ones are recognised in
    // those forms too.
    writeNew(files, name, "kept");
    EXPECT_EQ(contents(files, name), "kept");
  }
  // Reading back alone would not prove that files were made; five entries in the directory do.
  EXPECT_EQ(files.list("", Access::read).entries.size(), 5u);
}

TEST(WindowsFileSystem, ASecondWriterIsRefusedAndReadersAreNot) {
  ScratchDirectory dir;
  WindowsFileSystem files(dir.path());
  writeNew(files, "same.txt", "first");
  const platform::OpenResult first = files.openWrite("same.txt");
  ASSERT_TRUE(first.ok());
  // The rule holds within one file system object too, not just between programs.
  const platform::OpenResult second = files.openWrite("same.txt");
  EXPECT_EQ(second.failure, FileFailure::locked);
  EXPECT_EQ(second.reason,
            "The process cannot access the file because it is being used by another process");
  // Another program's writer as well (the share mode holds for every handle).
  const HANDLE other =
      CreateFileW((dir / L"same.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // This open offers to share both reading and writing, so what refuses it is the share mode of
  // the first handle.
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(contents(files, "same.txt"), "first");
  files.close(first.handle);
  // The refusal lasts only as long as the first handle is open.
  const platform::OpenResult again = files.openWrite("same.txt");
  EXPECT_TRUE(again.ok());
  files.close(again.handle);
}

// Decided on the opened file before anything is cut: a file with other names, and a file this
// file system (or one it shares its record with) has read, are not opened for writing.
TEST(WindowsFileSystem, FilesWithOtherNamesOrReadByTheRunAreNotWritten) {
  ScratchDirectory dir;
  WindowsFileSystem files(dir.path());
  writeNew(files, "one.txt", "one");
  // Both names now lead to one file, so writing through either would change what the other shows.
  ASSERT_TRUE(CreateHardLinkW((dir / L"two.txt").c_str(), (dir / L"one.txt").c_str(), nullptr));
  const platform::OpenResult linked = files.openWrite("two.txt");
  EXPECT_EQ(linked.failure, FileFailure::accessDenied);
  EXPECT_EQ(linked.reason, "Has other names (hard links)");

  writeNew(files, "list.dat", "list");
  // A second object on the same root does the reading, so the refusal below can come only through
  // the record the two share.
  WindowsFileSystem place(dir.path());
  files.shareReadsWith(place);
  const platform::OpenResult read = place.openRead("list.dat");
  ASSERT_TRUE(read.ok());
  // Closed before the attempt to write, so the refusal rests on the file having been read and not
  // on a handle still open.
  place.close(read.handle);
  const platform::OpenResult written = files.openWrite("list.dat");
  EXPECT_EQ(written.failure, FileFailure::locked);
  EXPECT_EQ(written.reason, "Read as input by this run");
  // The refused opens must have left both files as they were.
  EXPECT_EQ(contents(files, "list.dat"), "list");
  EXPECT_EQ(contents(files, "one.txt"), "one");
}

TEST(WindowsFileSystem, RefusalsCarryTheReason) {
  ScratchDirectory dir;
  ASSERT_TRUE(CreateDirectoryW((dir / L"sub").c_str(), nullptr));
  WindowsFileSystem files(dir.path());
  writeNew(files, "file.txt", "x");
  const platform::OpenResult missing = files.openRead("missing.txt");
  EXPECT_EQ(missing.failure, FileFailure::notFound);
  EXPECT_EQ(missing.reason, "The system cannot find the file specified");
  EXPECT_EQ(files.openWrite("missing.txt").failure, FileFailure::notFound);
  const platform::OpenResult noDirectory = files.openRead("nodir/x.txt");
  EXPECT_EQ(noDirectory.failure, FileFailure::pathNotFound);
  EXPECT_EQ(noDirectory.reason, "The system cannot find the path specified");
  EXPECT_EQ(files.create("nodir/x.txt").failure, FileFailure::pathNotFound);
  // A file in the place of a directory counts as a missing path.
  EXPECT_EQ(files.openRead("file.txt/x.txt").failure, FileFailure::pathNotFound);
  const platform::OpenResult directory = files.openRead("sub");
  // A directory exists but cannot be opened as a file, so the answer is a denial and not notFound.
  EXPECT_EQ(directory.failure, FileFailure::accessDenied);
  EXPECT_EQ(directory.reason, "Access is denied");
  EXPECT_EQ(files.openWrite("sub").failure, FileFailure::accessDenied);
  EXPECT_EQ(files.list("nodir", Access::read).failure, FileFailure::pathNotFound);
  EXPECT_EQ(files.list("file.txt", Access::read).failure, FileFailure::pathNotFound);
  // No open gave out handle 99, so the call must fail on the handle; with a null buffer of length
  // 0 there is nothing to transfer anyway.
  EXPECT_EQ(files.read(99, nullptr, 0).failure, FileFailure::other);
  // A directory is listed for writing as for reading while it lies below the root.
  EXPECT_EQ(files.list("sub", Access::write).failure, FileFailure::none);
  EXPECT_EQ(files.list("", Access::write).failure, FileFailure::none);
  EXPECT_EQ(files.list("nodir", Access::write).failure, FileFailure::pathNotFound);
}

TEST(WindowsFileSystem, WithoutItsRootEveryOperationFails) {
  ScratchDirectory dir;
  // The directory is never made. Construction still succeeds and the empty root is the sign of the
  // problem; each operation then reports a missing path.
  WindowsFileSystem files(dir / L"gone");
  EXPECT_TRUE(files.root().empty());
  EXPECT_EQ(files.list("", Access::read).failure, FileFailure::pathNotFound);
  EXPECT_EQ(files.openRead("x").failure, FileFailure::pathNotFound);
  EXPECT_EQ(files.openWrite("x").failure, FileFailure::pathNotFound);
  EXPECT_EQ(files.create("x").failure, FileFailure::pathNotFound);
}

// A file is known by its volume and its index; where a handle tells no volume (Wine's standard
// handles), one index on another volume is told apart by the time of the last change.
TEST(WindowsFileSystem, IdentitiesMatchByVolumeAndIndexOrByTheChangeWithoutAVolume) {
  using Identity = WindowsFileSystem::Identity;
  // The values are the volume, the index, the time of the last change and, where given, whether it
  // is a FIFO. A 0 for the volume or the change means it is not known. With both volumes known the
  // change is ignored, so 100 and 200 still match; with one volume missing, 100 against 101 is
  // another file.
  const struct {
    const char* what;
    Identity a;
    Identity b;
    bool same;
  } cases[] = {
      {"one volume, one index", {7, 42, 100}, {7, 42, 200}, true},
      {"another volume", {7, 42, 100}, {8, 42, 100}, false},
      {"another index", {7, 42, 100}, {7, 43, 100}, false},
      {"no volume, one change", {0, 42, 100}, {7, 42, 100}, true},
      {"no volume on either side, one change", {0, 42, 100}, {0, 42, 100}, true},
      {"no volume, another change", {0, 42, 100}, {7, 42, 101}, false},
      {"no volume, no change known", {0, 42, 0}, {7, 42, 0}, false},
      {"no volume, another index", {0, 42, 100}, {7, 41, 100}, false},
      {"FIFOs without a volume or a change", {0, 42, 0, true}, {7, 42, 0, true}, true},
      {"FIFOs of another index", {0, 42, 0, true}, {7, 41, 0, true}, false},
      {"FIFOs on other volumes", {6, 42, 0, true}, {7, 42, 0, true}, false},
      {"a FIFO and a file without a change", {0, 42, 0, true}, {7, 42, 0, false}, false},
  };
  // Each pair is compared in both directions, since the answer must not depend on which side lacks
  // the volume.
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.same(c.b), c.same) << c.what;
    EXPECT_EQ(c.b.same(c.a), c.same) << c.what << " (the other way round)";
  }
}

// A file's identity from its handle: the same for two handles of one file, another for
// another file.
TEST(WindowsFileSystem, TheIdentityOfAnOpenFileIsItsOwn) {
  ScratchDirectory dir;
  WindowsFileSystem files(dir.path());
  writeNew(files, "a.txt", "a");
  writeNew(files, "b.txt", "b");
  const auto open = [&](const wchar_t* name) {
    // Sharing is allowed so that two handles on a.txt can be open at once.
    return CreateFileW((dir / name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  const HANDLE a = open(L"a.txt");
  const HANDLE again = open(L"a.txt");
  const HANDLE b = open(L"b.txt");
  const auto first = WindowsFileSystem::identityOf(a);
  const auto second = WindowsFileSystem::identityOf(again);
  const auto other = WindowsFileSystem::identityOf(b);
  // Stops here if an identity is missing, because the lines below dereference all three.
  ASSERT_TRUE(first && second && other);
  EXPECT_TRUE(first->same(*second));
  EXPECT_FALSE(first->same(*other));
  EXPECT_NE(first->volume, 0u) << "a named open tells its volume";
  for (HANDLE handle : {a, again, b}) CloseHandle(handle);
}

// A junction on the way (a folder that is another folder's mount point) leads onto another
// mount: refused, as a mount is on Linux, and nothing is made where it leads.
TEST(WindowsFileSystem, AJunctionOnTheWayIsAnotherMount) {
  ScratchDirectory dir;
  ScratchDirectory elsewhere;
  ASSERT_TRUE(CreateDirectoryW((dir / L"j").c_str(), nullptr));
  // Windows opens a directory only with the backup flag, and the reparse flag makes the handle
  // stand for the folder itself and not for anything it leads to. Setting the reparse point needs
  // write access.
  const HANDLE folder =
      CreateFileW((dir / L"j").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  ASSERT_NE(folder, INVALID_HANDLE_VALUE);
  // REPARSE_DATA_BUFFER of a mount point: the tag, the data's length, then the substitute
  // and the print names (offsets and lengths), then the names themselves.
  const std::wstring target = L"\\??\\" + elsewhere.path();
  // Eight bytes of header, eight for the four name fields, then the target and two terminators,
  // the second belonging to an empty print name. A target of 40 characters makes 8 + 8 + 84 = 100
  // bytes. The zero fill supplies the terminators and the reserved field at offset 6.
  std::vector<unsigned char> data(8 + 8 + (target.size() + 2) * sizeof(wchar_t), 0);
  // Stores a 16-bit number with its low byte first, as the structure expects.
  const auto put16 = [&](std::size_t at, std::size_t value) {
    data[at] = static_cast<unsigned char>(value & 0xFF);
    data[at + 1] = static_cast<unsigned char>(value >> 8);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(data.data(), &tag, sizeof tag);
  // The length leaves out the header: 92 for the 100 bytes above.
  put16(4, data.size() - 8);
  put16(8, 0);
  put16(10, target.size() * sizeof(wchar_t));
  // The print name starts after the target and its terminator. For 40 characters the target takes
  // 80 bytes and the print name begins at 82.
  put16(12, (target.size() + 1) * sizeof(wchar_t));
  put16(14, 0);
  std::memcpy(data.data() + 16, target.data(), target.size() * sizeof(wchar_t));
  DWORD returned = 0;
  const BOOL made =
      DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, data.data(), static_cast<DWORD>(data.size()),
                      nullptr, 0, &returned, nullptr);
  // Saved before CloseHandle, which may change the last error.
  const DWORD error = made ? 0 : GetLastError();
  CloseHandle(folder);
  // Only the errors that mean the request is not supported skip the test; another error fails it
  // at the assertion below.
  if (!made && (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION)) {
    GTEST_SKIP() << "this system cannot make a junction (FSCTL_SET_REPARSE_POINT fails with "
                 << error << "; Wine 8 has none)";
  }
  ASSERT_TRUE(made) << "error " << error;
  WindowsFileSystem files(dir.path());
  const platform::FileStatus created = files.create("j/x.txt");
  EXPECT_EQ(created.failure, FileFailure::accessDenied);
  EXPECT_EQ(created.reason, "On another mount");
  EXPECT_EQ(files.list("j", Access::write).reason, "On another mount");
  // Looks at the target directly, to show that the refusal came before a file was made there.
  EXPECT_EQ(GetFileAttributesW((elsewhere / L"x.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  // This removes the junction and leaves its target. If it stayed, the clean-up of the scratch
  // directory would follow it and delete the contents of the other folder.
  RemoveDirectoryW((dir / L"j").c_str());
}

// Different errors may share a failure kind but keep their own words: both disk-full errors give
// noRoom, each with its own sentence. A number without a known message, such as 0x7FFF, gives
// other and "Unknown error", and success gives no words at all.
TEST(WindowsFileSystem, MapsWin32ErrorsByOneTable) {
  struct Case {
    DWORD error;
    FileFailure failure;
    std::string_view words;
  };
  const Case cases[] = {
      {ERROR_SUCCESS, FileFailure::none, ""},
      {ERROR_FILE_NOT_FOUND, FileFailure::notFound, "The system cannot find the file specified"},
      {ERROR_PATH_NOT_FOUND, FileFailure::pathNotFound,
       "The system cannot find the path specified"},
      {ERROR_INVALID_NAME, FileFailure::pathNotFound,
       "The filename, directory name, or volume label syntax is incorrect"},
      {ERROR_ACCESS_DENIED, FileFailure::accessDenied, "Access is denied"},
      {ERROR_SHARING_VIOLATION, FileFailure::locked,
       "The process cannot access the file because it is being used by another process"},
      {ERROR_LOCK_VIOLATION, FileFailure::locked,
       "The process cannot access the file because another process has locked a portion of "
       "the file"},
      {ERROR_WRITE_PROTECT, FileFailure::locked, "The media is write protected"},
      {ERROR_TOO_MANY_OPEN_FILES, FileFailure::noFreeHandle, "The system cannot open the file"},
      {ERROR_DISK_FULL, FileFailure::noRoom, "There is not enough space on the disk"},
      {ERROR_HANDLE_DISK_FULL, FileFailure::noRoom, "The disk is full"},
      {ERROR_CANNOT_MAKE, FileFailure::noRoom, "The directory or file cannot be created"},
      {ERROR_CRC, FileFailure::deviceError, "Data error (cyclic redundancy check)"},
      {ERROR_NOT_READY, FileFailure::deviceError, "The device is not ready"},
      {433, FileFailure::deviceError, "A device which does not exist was specified"},
      {ERROR_INVALID_PARAMETER, FileFailure::other, "The parameter is incorrect"},
      {0x7FFF, FileFailure::other, "Unknown error"},
  };
  for (const Case& c : cases) {
    const platform::FileStatus status = platform::statusFromWin32(c.error);
    EXPECT_EQ(status.failure, c.failure) << "error " << c.error;
    EXPECT_EQ(status.reason, c.words) << "error " << c.error;
  }
}

}  // namespace
