#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/windows/waiting_io.h"
#include "platform/windows/win32.h"
#include "platform/windows/win32_errors.h"
#include "platform/windows/wine_mounts.h"

namespace platform {

// The real files of a Windows host, rooted at the directory the program was started in, with
// UTF-16 names (code page 437 inside the program). Names are used as given: a name the shell
// would take for a device ("CON", "NUL") or trim ("x. ") is an ordinary file here.
//
// Writing is contained. A name for writing is looked up one name at a time, each opened in the
// directory opened before it (held open, whatever becomes of the path to it), and each
// directory reached is checked on its handle: that it is the very entry of its parent's
// listing (a link swapped in between the open and the look shows as another file), not a
// junction or a volume's mount point and on the root's volume (else "On another mount"), and,
// under Wine, on the root's Linux mount (Wine shows a bind mount as an ordinary folder). A
// symbolic link is followed only where its final path lies beneath the root, by looking that
// path up the same way again; a link that leads out is refused as accessDenied. A new file is
// made in the checked directory, never through a link, and its handle is the one written: no
// name is looked up again for it. An existing file is opened in the checked directory and
// checked on its handle the same way (Wine follows a file's link unseen: its final path tells).
// Everything is decided before anything is cut, so nothing outside the root is ever written,
// made or removed.
//
// A file with other names (hard links) is not opened for writing (accessDenied), nor the file
// a standard stream goes to or comes from, nor one this run has read (locked): the files are
// known by their identity, the volume and the index, where the handles have them (Wine's
// standard handles tell no volume: there the index and the time of the last change decide, and
// for a FIFO, which tells no time, the index). A
// file open for writing is shared for reading only, so a second writer, here or in another
// program, is refused (ERROR_SHARING_VIOLATION, locked). A FIFO (under Wine) without a reader
// is a device error; its writes, and reads of a FIFO or a device, wait on a thread of their own
// so that a stop request ends them; a FIFO list that has had no writer yet is waited for,
// never read as empty. Refusals carry Windows' words for them (statusFromWin32), or the
// host's own for its own refusals.
class WindowsFileSystem : public FileSystem {
 public:
  // Roots the file system at `root` (the current directory when empty). Waits end when `wake`
  // (the stop request's event, none when null) is signalled.
  explicit WindowsFileSystem(const std::wstring& root = {}, HANDLE wake = nullptr);
  ~WindowsFileSystem() override;
  WindowsFileSystem(const WindowsFileSystem&) = delete;
  WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;

  ListResult list(std::string_view directory, Access access) override;
  OpenResult openRead(std::string_view path) override;
  OpenResult openWrite(std::string_view path) override;
  FileStatus create(std::string_view path) override;
  TransferResult read(FileHandle handle, char* buffer, std::size_t size) override;
  TransferResult write(FileHandle handle, const char* bytes, std::size_t size) override;
  FileStatus truncate(FileHandle handle) override;
  void close(FileHandle handle) override;
  bool isCharacterDevice(FileHandle handle) override;

  // The root's final path (\\?\C:\...), empty when it could not be opened.
  const std::wstring& root() const { return root_; }

  // The files `other` opens for reading count as read here too, and the other way round (the
  // word lists may be read from a place of their own): one record for both from now on.
  void shareReadsWith(WindowsFileSystem& other) { other.read_ = read_; }

  // A file's identity on the host: its volume (0 where the host tells none) and its index
  // there, and the time of its last change (0 where the host tells none), which tells two
  // files of one index apart where a volume is unknown. A FIFO under Wine tells no time: two
  // of them are told apart by the index alone.
  struct Identity {
    ULONGLONG volume = 0;
    ULONGLONG index = 0;
    LONGLONG changed = 0;
    bool fifo = false;  // a pipe's handle (a FIFO under Wine)
    bool same(const Identity& other) const;
  };
  // The identity of an open file (a disk file or a FIFO), or nothing.
  static std::optional<Identity> identityOf(HANDLE file);

 private:
  // What a lookup below the root is for.
  enum class Goal { directory, create, openWrite };
  struct Reached {
    HANDLE handle = nullptr;  // the directory or file reached, owned by the caller
    FileStatus failure;
  };
  class Walk;
  // Looks `path` up below the root for `goal`, as the class comment says.
  Reached walk(std::string_view path, Goal goal);
  // The refusal of an open file for writing, decided on its handle (or none).
  FileStatus writeRefusal(HANDLE file) const;
  // Whether a final path lies beneath the root (the root itself counts when `rootToo`).
  bool beneathRoot(const std::wstring& path, bool rootToo = false) const;
  // Whether an open file or directory lies on another Linux mount than the root (under Wine).
  bool onAnotherLinuxMount(HANDLE object) const;

  struct Slot {
    HANDLE handle = nullptr;  // nullptr for a free slot
    bool waits = false;       // a FIFO or a device: its transfers may wait
    bool fifo = false;
    bool anyRead = false;  // a byte has been read from it
    std::unique_ptr<WaitingReader> reader;
    std::unique_ptr<WaitingWriter> writer;
  };
  FileHandle keep(HANDLE file);
  Slot* find(FileHandle handle);
  void dropCreated();

  std::wstring root_;
  HANDLE rootHandle_ = nullptr;
  std::optional<ULONGLONG> rootVolume_;
  FileStatus rootFailure_;
  HANDLE wake_ = nullptr;
  std::unique_ptr<WineMounts> mounts_;
  std::optional<long> rootMount_;
  std::vector<Slot> slots_;  // by FileHandle
  // The file the last create() made, held open for the openWrite() of the same path after it.
  std::string createdPath_;
  HANDLE created_ = nullptr;
  // Every disk file opened for reading, by this file system and those it shares the record
  // with.
  std::shared_ptr<std::vector<Identity>> read_ = std::make_shared<std::vector<Identity>>();
};

}  // namespace platform
