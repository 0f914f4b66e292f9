#include "platform/windows/windows_file_system.h"

#include <algorithm>
#include <utility>

#include "platform/refusal_reasons.h"
#include "platform/windows/nt_files.h"
#include "platform/windows/wide_text.h"

namespace platform {

using reasons::kBlockDevice;
using reasons::kLeadsOutside;
using reasons::kLinkToNothing;
using reasons::kOnAnotherMount;
using reasons::kOtherNames;
using reasons::kReadByThisRun;
using reasons::kStandardError;
using reasons::kStandardInput;
using reasons::kStandardOutput;

namespace {

// The host's words where the host itself has none that fit.
constexpr std::string_view kKeptChanging = "Changed again and again while it was looked up";
constexpr std::string_view kTooManyLinks = "Too many levels of links";
constexpr std::string_view kNotTaken = "Not taken by its reader before the stop";

// How often a name that changed between its open and its look in the listing is looked up
// anew, and how many links one lookup follows at most (as Linux counts them).
constexpr int kMaxChanges = 16;
constexpr int kMaxLinks = 40;
// How often a FIFO list that has had no writer yet is looked at again.
constexpr DWORD kWriterPollMs = 20;

constexpr DWORD kMaxTransfer = 1u << 30;

// The standard streams, each with the words that refuse its file for writing.
constexpr std::pair<DWORD, std::string_view> kStandardStreams[] = {
    {STD_OUTPUT_HANDLE, kStandardOutput},
    {STD_ERROR_HANDLE, kStandardError},
    {STD_INPUT_HANDLE, kStandardInput},
};

// A handle's final path (\\?\C:\dir\name), empty when it has none.
std::wstring finalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
}

std::wstring currentDirectory() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(path.size()), path.data());
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length);
  }
}

// `directory` and `name` joined by one backslash.
std::wstring join(const std::wstring& directory, const std::wstring& name) {
  if (name.empty()) return directory;
  if (!directory.empty() && directory.back() == L'\\') return directory + name;
  return directory + L'\\' + name;
}

bool samePath(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The names of `path`, split at `separator` (empty names left out).
std::deque<std::wstring> namesOf(std::wstring_view path, wchar_t separator) {
  std::deque<std::wstring> names;
  while (!path.empty()) {
    const std::size_t end = std::min(path.find(separator), path.size());
    if (end > 0) names.emplace_back(path.substr(0, end));
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  return names;
}

FileStatus lastStatus() { return statusFromWin32(GetLastError()); }

// The failure of a call about a directory: one that is missing is a path not found.
FileStatus directoryStatus(DWORD error) {
  FileStatus status = statusFromWin32(error);
  if (status.failure == FileFailure::notFound) status.failure = FileFailure::pathNotFound;
  return status;
}

FileStatus lastDirectoryStatus() { return directoryStatus(GetLastError()); }

// The volume an open file or directory lies on, where the host tells it.
std::optional<ULONGLONG> volumeOf(HANDLE handle) {
  FILE_ID_INFO info{};
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info)) {
    return info.VolumeSerialNumber;
  }
  DWORD serial = 0;
  if (GetVolumeInformationByHandleW(handle, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
    return serial;
  }
  return std::nullopt;
}

bool readerGone(DWORD error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
}

// Closes the handles it holds when it goes, but the one it is asked to let go.
struct Handles {
  std::vector<HANDLE> held;
  Handles() = default;
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;
  ~Handles() { closeAll(); }
  void closeAll() {
    for (HANDLE handle : held) CloseHandle(handle);
    held.clear();
  }
  HANDLE release() {
    const HANDLE last = held.back();
    held.pop_back();
    return last;
  }
};

}  // namespace

bool WindowsFileSystem::Identity::same(const Identity& other) const {
  if (index != other.index) return false;
  if (volume != 0 && other.volume != 0) return volume == other.volume;
  // A handle without a volume (Wine's standard handles): one index on another volume would be
  // another file, changed at another time; FIFOs tell no time, and are known by the index.
  if (changed != 0 && other.changed != 0) return changed == other.changed;
  return fifo && other.fifo && changed == 0 && other.changed == 0;
}

std::optional<WindowsFileSystem::Identity> WindowsFileSystem::identityOf(HANDLE file) {
  if (file == nullptr || file == INVALID_HANDLE_VALUE) return std::nullopt;
  const DWORD type = GetFileType(file);
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) return std::nullopt;
  Identity identity;
  identity.fifo = type == FILE_TYPE_PIPE;
  FILE_ID_INFO info{};
  if (GetFileInformationByHandleEx(file, FileIdInfo, &info, sizeof info)) {
    identity.volume = info.VolumeSerialNumber;
    for (int i = 7; i >= 0; --i) identity.index = (identity.index << 8) | info.FileId.Identifier[i];
  } else {
    // Without the file's identity record, from what any handle may ask for.
    const std::optional<ULONGLONG> index = nt::fileIndex(file);
    DWORD serial = 0;
    if (!index ||
        !GetVolumeInformationByHandleW(file, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
      return std::nullopt;
    }
    identity.volume = serial;
    identity.index = *index;
  }
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
    identity.changed = basic.ChangeTime.QuadPart;
  }
  return identity;
}

WindowsFileSystem::WindowsFileSystem(const std::wstring& root, HANDLE wake) : wake_(wake) {
  const std::wstring start = root.empty() ? currentDirectory() : root;
  rootHandle_ = CreateFileW(
      start.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (rootHandle_ == INVALID_HANDLE_VALUE) {
    rootHandle_ = nullptr;
    // Without the start-up directory every operation fails the way opening it did.
    rootFailure_ = lastDirectoryStatus();
    return;
  }
  root_ = finalPath(rootHandle_);
  if (root_.empty()) {
    rootFailure_ = lastStatus();
    if (rootFailure_.ok()) rootFailure_ = {FileFailure::pathNotFound, {}};
    return;
  }
  rootVolume_ = volumeOf(rootHandle_);
  mounts_ = WineMounts::detect();
  if (mounts_) {
    if (const std::optional<std::string> path = mounts_->unixPath(root_)) {
      rootMount_ = mounts_->mountOf(*path);
    }
  }
}

WindowsFileSystem::~WindowsFileSystem() {
  dropCreated();
  for (Slot& slot : slots_) {
    slot.reader.reset();
    slot.writer.reset();
    if (slot.handle != nullptr) CloseHandle(slot.handle);
  }
  if (rootHandle_ != nullptr) CloseHandle(rootHandle_);
}

void WindowsFileSystem::dropCreated() {
  if (created_ != nullptr) CloseHandle(created_);
  created_ = nullptr;
  createdPath_.clear();
}

bool WindowsFileSystem::beneathRoot(const std::wstring& path, bool rootToo) const {
  if (rootToo && samePath(path, root_)) return true;
  std::wstring prefix = root_;
  if (prefix.empty() || prefix.back() != L'\\') prefix += L'\\';
  if (path.size() <= prefix.size()) return false;
  return samePath(std::wstring_view(path).substr(0, prefix.size()), prefix);
}

bool WindowsFileSystem::onAnotherLinuxMount(HANDLE object) const {
  if (!mounts_ || !rootMount_) return false;
  const std::optional<std::string> path = mounts_->unixPath(finalPath(object));
  if (!path) return false;
  const std::optional<long> mount = mounts_->mountOf(*path);
  return mount && *mount != *rootMount_;
}

// One lookup of a path below the root for writing, pass after pass: each pass starts at the
// root and opens each name in the directory opened before it, checking what it opened on its
// handle. A pass starts again with the same names when a name changed between its open and its
// look in the listing (a swap), and with the names of a link's final path when it followed one.
class WindowsFileSystem::Walk {
 public:
  Walk(const WindowsFileSystem& files, std::deque<std::wstring> names)
      : files_(files), names_(std::move(names)) {}

  Reached run(Goal goal);

 private:
  // The outcome of a step: go on, start another pass, or a refusal.
  struct Step {
    bool again = false;
    FileStatus refusal;
  };
  static Step refuse(FileStatus status) { return {false, status}; }
  static Step another() { return {true, {}}; }

  // Opens the directory `name` in the current one and makes it the current one.
  Step enterDirectory(const std::wstring& name);
  // Whether the file or directory opened as `name` is the entry of the listing under it.
  Step checkEntry(const std::wstring& name, HANDLE opened, nt::Kind kind,
                  std::optional<nt::Entry>& entry);
  // Follows the link `name` (a reparse point of the listing) to its final path.
  Step followLink(const std::wstring& name, nt::Kind kind);
  // Looks the final path of something opened through a link up from the root again.
  Step lookUpAgain(const std::wstring& leadsTo);
  // Whether an open directory or file lies on another volume or mount than the root.
  bool onAnotherMount(HANDLE object) const;
  // Makes the file `name` anew in the current directory, or finds that it is there.
  Reached createFile(const std::wstring& name);
  // Opens the existing file `name` in the current directory for writing.
  Step openFile(const std::wstring& name, Reached& reached);

  const WindowsFileSystem& files_;
  std::deque<std::wstring> names_;
  int links_ = 0;
  // The pass under way.
  Handles opened_;
  HANDLE at_ = nullptr;
  std::wstring atPath_;
  std::deque<std::wstring> pending_;
  std::optional<std::deque<std::wstring>> next_;  // the names of the next pass, after a link
};

WindowsFileSystem::Reached WindowsFileSystem::walk(std::string_view path, Goal goal) {
  if (!rootFailure_.ok()) return {nullptr, rootFailure_};
  std::wstring wide = wideName(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  std::deque<std::wstring> names = namesOf(wide, L'\\');
  if (goal != Goal::directory && names.empty()) {
    return {nullptr, statusFromWin32(ERROR_ACCESS_DENIED)};
  }
  return Walk(*this, std::move(names)).run(goal);
}

WindowsFileSystem::Reached WindowsFileSystem::Walk::run(Goal goal) {
  for (int changes = 0; changes <= kMaxChanges;) {
    opened_.closeAll();
    at_ = files_.rootHandle_;
    atPath_ = files_.root_;
    pending_ = names_;
    Step step;
    while (!step.again && step.refusal.ok() &&
           (pending_.size() > 1 || (goal == Goal::directory && !pending_.empty()))) {
      const std::wstring name = std::move(pending_.front());
      pending_.pop_front();
      step = enterDirectory(name);
    }
    if (!step.refusal.ok()) return {nullptr, step.refusal};
    if (!step.again) {
      if (goal == Goal::directory) {
        Reached reached;
        if (at_ == files_.rootHandle_) {
          DuplicateHandle(GetCurrentProcess(), at_, GetCurrentProcess(), &reached.handle, 0, FALSE,
                          DUPLICATE_SAME_ACCESS);
        } else {
          reached.handle = opened_.release();
        }
        return reached;
      }
      const std::wstring name = std::move(pending_.front());
      pending_.pop_front();
      if (goal == Goal::create) return createFile(name);
      Reached reached;
      step = openFile(name, reached);
      if (!step.refusal.ok()) return {nullptr, step.refusal};
      if (!step.again) return reached;
    }
    // A pass with a link's names is no change; one with the same names again is.
    if (next_) {
      names_ = std::move(*next_);
      next_.reset();
    } else {
      ++changes;
    }
  }
  return {nullptr, {FileFailure::accessDenied, kKeptChanging}};
}

WindowsFileSystem::Walk::Step WindowsFileSystem::Walk::enterDirectory(const std::wstring& name) {
  const nt::Opened child =
      nt::openIn(at_, name, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                 nt::Disposition::open, nt::Kind::directory);
  if (child.handle == nullptr) return refuse(directoryStatus(child.error));
  opened_.held.push_back(child.handle);
  std::optional<nt::Entry> entry;
  if (const Step step = checkEntry(name, child.handle, nt::Kind::directory, entry);
      step.again || !step.refusal.ok()) {
    return step;
  }
  std::wstring childPath = finalPath(child.handle);
  if (childPath.empty()) return another();
  if (onAnotherMount(child.handle)) return refuse({FileFailure::accessDenied, kOnAnotherMount});
  at_ = child.handle;
  atPath_ = std::move(childPath);
  return {};
}

WindowsFileSystem::Walk::Step WindowsFileSystem::Walk::checkEntry(const std::wstring& name,
                                                                  HANDLE opened, nt::Kind kind,
                                                                  std::optional<nt::Entry>& entry) {
  DWORD error = 0;
  entry = nt::findEntry(at_, name, error);
  if (!entry) {
    if (error != ERROR_FILE_NOT_FOUND) return refuse(directoryStatus(error));
    return another();  // gone since the open
  }
  if ((entry->attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A junction or a volume's mount point, or a link (Wine shows its links to folders and its
    // folders of another file system as reparse points of no kind).
    if (entry->reparseTag == IO_REPARSE_TAG_MOUNT_POINT) {
      return refuse({FileFailure::accessDenied, kOnAnotherMount});
    }
    return followLink(entry->name, kind);
  }
  // Another file under the name by now than the one opened: a swap.
  if (nt::fileIndex(opened) != entry->index) return another();
  return {};
}

WindowsFileSystem::Walk::Step WindowsFileSystem::Walk::followLink(const std::wstring& name,
                                                                  nt::Kind kind) {
  const nt::Opened target =
      nt::openIn(at_, name, FILE_READ_ATTRIBUTES, nt::Disposition::open, kind, nt::Links::followed);
  if (target.handle == nullptr) {
    if (target.error == ERROR_FILE_NOT_FOUND || target.error == ERROR_PATH_NOT_FOUND) {
      return refuse({FileFailure::accessDenied, kLinkToNothing});
    }
    return refuse(statusFromWin32(target.error));
  }
  const std::wstring leadsTo = finalPath(target.handle);
  // A folder that leads to itself is a mount point (Wine marks one of another file system as a
  // reparse point), unless the name is no longer the link the listing showed.
  const bool itself = !leadsTo.empty() && samePath(leadsTo, join(atPath_, name));
  const bool mounted = itself && onAnotherMount(target.handle);
  CloseHandle(target.handle);
  if (mounted) return refuse({FileFailure::accessDenied, kOnAnotherMount});
  if (itself) return another();
  return lookUpAgain(leadsTo);
}

WindowsFileSystem::Walk::Step WindowsFileSystem::Walk::lookUpAgain(const std::wstring& leadsTo) {
  if (leadsTo.empty() || !files_.beneathRoot(leadsTo, true)) {
    return refuse({FileFailure::accessDenied, kLeadsOutside});
  }
  if (++links_ > kMaxLinks) return refuse({FileFailure::pathNotFound, kTooManyLinks});
  std::deque<std::wstring> names =
      namesOf(std::wstring_view(leadsTo).substr(files_.root_.size()), L'\\');
  names.insert(names.end(), pending_.begin(), pending_.end());
  next_ = std::move(names);
  return another();
}

bool WindowsFileSystem::Walk::onAnotherMount(HANDLE object) const {
  const std::optional<ULONGLONG> volume = volumeOf(object);
  if (volume && files_.rootVolume_ && *volume != *files_.rootVolume_) return true;
  return files_.onAnotherLinuxMount(object);
}

WindowsFileSystem::Reached WindowsFileSystem::Walk::createFile(const std::wstring& name) {
  // Made anew in the checked directory: never through a link, never anywhere else.
  const nt::Opened made = nt::openIn(at_, name, FILE_WRITE_DATA | FILE_READ_ATTRIBUTES,
                                     nt::Disposition::create, nt::Kind::file);
  if (made.handle != nullptr) return {made.handle, {}};
  if (made.error != ERROR_FILE_EXISTS && made.error != ERROR_ALREADY_EXISTS) {
    return {nullptr, statusFromWin32(made.error)};
  }
  // Someone else made it in the meantime: it exists now, which is what was asked for. A link
  // to nothing, though, exists without there being anything to open.
  const nt::Opened existing = nt::openIn(at_, name, FILE_READ_ATTRIBUTES, nt::Disposition::open,
                                         nt::Kind::file, nt::Links::followed);
  if (existing.handle != nullptr) {
    CloseHandle(existing.handle);
    return {};
  }
  if (existing.error == ERROR_FILE_NOT_FOUND || existing.error == ERROR_PATH_NOT_FOUND) {
    return {nullptr, {FileFailure::accessDenied, kLinkToNothing}};
  }
  if (existing.error == ERROR_ACCESS_DENIED) return {};  // a directory: its open will tell
  return {nullptr, statusFromWin32(existing.error)};
}

WindowsFileSystem::Walk::Step WindowsFileSystem::Walk::openFile(const std::wstring& name,
                                                                Reached& reached) {
  // Opened for writing only, nothing cut: a FIFO without a reader is refused at once (with a
  // right to read, Wine would make the program a reader of its own).
  const nt::Opened file =
      nt::openIn(at_, name, FILE_WRITE_DATA, nt::Disposition::open, nt::Kind::file);
  if (file.handle == nullptr) return refuse(statusFromWin32(file.error));
  opened_.held.push_back(file.handle);
  std::optional<nt::Entry> entry;
  if (const Step step = checkEntry(name, file.handle, nt::Kind::file, entry);
      step.again || !step.refusal.ok()) {
    return step;
  }
  // Whether the file opened lies where its entry does. Windows tells by the handle's final
  // path. Wine follows a file's link unseen and makes the final path from the name, not the
  // file: there the file's index is looked for among the entries below the directory
  // themselves (links not followed), which shows that its one name lies there (a file of more
  // names is refused by writeRefusal anyway).
  const std::wstring filePath = finalPath(file.handle);
  const std::wstring ownPath = join(atPath_, entry->name);
  bool inPlace = false;
  FILE_STANDARD_INFO standard{};
  if (!files_.mounts_) {
    inPlace = samePath(filePath, ownPath);
  } else if (GetFileInformationByHandleEx(file.handle, FileStandardInfo, &standard,
                                          sizeof standard) &&
             standard.NumberOfLinks > 1) {
    inPlace = true;
  } else if (const std::optional<ULONGLONG> index = nt::fileIndex(file.handle)) {
    const nt::Opened named = nt::openByIndex(at_, *index);
    if (named.handle != nullptr) CloseHandle(named.handle);
    inPlace = named.handle != nullptr;
  }
  if (!inPlace) {
    // Opened through a link: the path it leads to is looked up anew, the same way (the final
    // path of the name itself is one of another moment: a swap).
    if (filePath.empty() || samePath(filePath, ownPath)) return another();
    return lookUpAgain(filePath);
  }
  if (onAnotherMount(file.handle)) return refuse({FileFailure::accessDenied, kOnAnotherMount});
  reached.handle = opened_.release();
  return {};
}

FileStatus WindowsFileSystem::writeRefusal(HANDLE file) const {
  const std::optional<Identity> identity = identityOf(file);
  if (!identity) return {};
  const bool disk = GetFileType(file) == FILE_TYPE_DISK;
  FILE_STANDARD_INFO standard{};
  if (disk && GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) &&
      standard.NumberOfLinks > 1) {
    return {FileFailure::accessDenied, kOtherNames};
  }
  // Wine shows a Linux block device (a disk of its own) as a disk file, one that takes no lock.
  if (disk && mounts_) {
    OVERLAPPED start{};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) {
      UnlockFileEx(file, 0, 1, 0, &start);
    } else if (GetLastError() == ERROR_INVALID_FUNCTION) {
      return {FileFailure::accessDenied, kBlockDevice};
    }
  }
  // The file a standard stream is redirected to or read from.
  for (const auto& [which, reason] : kStandardStreams) {
    const std::optional<Identity> stream = identityOf(GetStdHandle(which));
    if (stream && stream->same(*identity)) return {FileFailure::locked, reason};
  }
  if (disk && std::any_of(read_->begin(), read_->end(),
                          [&](const Identity& known) { return known.same(*identity); })) {
    return {FileFailure::locked, kReadByThisRun};
  }
  return {};
}

FileHandle WindowsFileSystem::keep(HANDLE file) {
  auto free = std::find_if(slots_.begin(), slots_.end(),
                           [](const Slot& slot) { return slot.handle == nullptr; });
  if (free == slots_.end()) free = slots_.insert(slots_.end(), Slot{});
  const DWORD type = GetFileType(file);
  *free = Slot{};
  free->handle = file;
  free->waits = type != FILE_TYPE_DISK;
  free->fifo = type == FILE_TYPE_PIPE;
  return static_cast<FileHandle>(free - slots_.begin());
}

WindowsFileSystem::Slot* WindowsFileSystem::find(FileHandle handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= slots_.size()) return nullptr;
  Slot& slot = slots_[static_cast<std::size_t>(handle)];
  return slot.handle == nullptr ? nullptr : &slot;
}

ListResult WindowsFileSystem::list(std::string_view directory, Access access) {
  if (!rootFailure_.ok()) return refused<ListResult>(rootFailure_);
  ListResult result;
  if (access == Access::write) {
    // Listed for writing below it: the directory is reached as a name for writing is.
    const Reached reached = walk(directory, Goal::directory);
    if (reached.handle == nullptr) return refused<ListResult>(reached.failure);
    DWORD error = 0;
    const std::vector<nt::Entry> entries = nt::entries(reached.handle, error);
    CloseHandle(reached.handle);
    if (error != 0) return refused<ListResult>(directoryStatus(error));
    for (const nt::Entry& entry : entries) {
      // A name without a code page 437 form cannot be typed: it never matches.
      std::optional<std::string> narrow = narrowName(entry.name);
      if (!narrow) continue;
      result.entries.push_back(
          {std::move(*narrow), (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    }
    return result;
  }
  std::wstring host = wideName(directory);
  std::replace(host.begin(), host.end(), L'/', L'\\');
  host = join(root_, host);
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileExW(join(host, L"*").c_str(), FindExInfoBasic, &entry,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    FileStatus status = lastStatus();
    const DWORD attributes = GetFileAttributesW(host.c_str());
    // A directory with no entries at all (a drive's root) has nothing to find.
    if (status.failure == FileFailure::notFound && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return result;
    }
    if (status.failure == FileFailure::notFound) status.failure = FileFailure::pathNotFound;
    return refused<ListResult>(status);
  }
  do {
    const std::wstring_view name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    std::optional<std::string> narrow = narrowName(name);
    if (!narrow) continue;
    result.entries.push_back(
        {std::move(*narrow), (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return result;
}

OpenResult WindowsFileSystem::openRead(std::string_view path) {
  if (!rootFailure_.ok()) return refused<OpenResult>(rootFailure_);
  std::wstring host = wideName(path);
  std::replace(host.begin(), host.end(), L'/', L'\\');
  // A directory cannot be opened this way: it is refused as access denied.
  const HANDLE file = CreateFileW(join(root_, host).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return refused<OpenResult>(lastStatus());
  if (GetFileType(file) == FILE_TYPE_DISK) {
    if (const std::optional<Identity> identity = identityOf(file)) read_->push_back(*identity);
  }
  OpenResult result;
  result.handle = keep(file);
  return result;
}

OpenResult WindowsFileSystem::openWrite(std::string_view path) {
  if (!rootFailure_.ok()) return refused<OpenResult>(rootFailure_);
  HANDLE file = nullptr;
  if (created_ != nullptr && createdPath_ == path) {
    // The file create() has just made: its own handle, not a name that may lead elsewhere now.
    file = std::exchange(created_, nullptr);
    createdPath_.clear();
  } else {
    dropCreated();
    const Reached reached = walk(path, Goal::openWrite);
    if (reached.handle == nullptr) return refused<OpenResult>(reached.failure);
    file = reached.handle;
  }
  // Decided before anything is cut (the file service truncates at the first write).
  if (const FileStatus refusal = writeRefusal(file); !refusal.ok()) {
    CloseHandle(file);
    return refused<OpenResult>(refusal);
  }
  OpenResult result;
  result.handle = keep(file);
  return result;
}

FileStatus WindowsFileSystem::create(std::string_view path) {
  if (!rootFailure_.ok()) return rootFailure_;
  dropCreated();
  const Reached reached = walk(path, Goal::create);
  if (!reached.failure.ok()) return reached.failure;
  if (reached.handle != nullptr) {
    created_ = reached.handle;
    createdPath_ = path;
  }
  return {};
}

TransferResult WindowsFileSystem::read(FileHandle handle, char* buffer, std::size_t size) {
  TransferResult result;
  Slot* slot = find(handle);
  if (slot == nullptr) return refused<TransferResult>(statusFromWin32(ERROR_INVALID_HANDLE));
  const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(size, kMaxTransfer));
  if (!slot->waits) {
    DWORD got = 0;
    if (!ReadFile(slot->handle, buffer, asked, &got, nullptr)) {
      const DWORD error = GetLastError();
      // A pipe whose writer has gone has simply ended.
      if (error != ERROR_BROKEN_PIPE) return refused<TransferResult>(statusFromWin32(error));
      return result;
    }
    result.count = got;
    return result;
  }
  // A FIFO or a device: read on a thread of its own, so that a stop request ends the wait.
  if (!slot->reader) slot->reader = std::make_unique<WaitingReader>(slot->handle);
  for (;;) {
    const std::optional<WaitingReader::Result> got = slot->reader->read(buffer, asked, wake_);
    if (!got) return result;  // a stop request: the read comes back empty
    if (got->error != 0 && !readerGone(got->error)) {
      return refused<TransferResult>(statusFromWin32(got->error));
    }
    // Wine opens a FIFO without waiting for a writer and reads it as ended until one comes:
    // before its first byte, an end is no writer yet.
    if (got->count == 0 && slot->fifo && !slot->anyRead) {
      if (wake_ != nullptr ? WaitForSingleObject(wake_, kWriterPollMs) == WAIT_OBJECT_0
                           : (Sleep(kWriterPollMs), false)) {
        return result;
      }
      continue;
    }
    if (got->count > 0) slot->anyRead = true;
    result.count = got->count;
    return result;
  }
}

TransferResult WindowsFileSystem::write(FileHandle handle, const char* bytes, std::size_t size) {
  TransferResult result;
  Slot* slot = find(handle);
  if (slot == nullptr) return refused<TransferResult>(statusFromWin32(ERROR_INVALID_HANDLE));
  const HANDLE file = slot->handle;
  if (slot->fifo) {
    // A FIFO is written on a thread of its own: a reader that stops reading cannot hold up a
    // stop request, and one that has gone is this file's failure.
    if (!slot->writer) slot->writer = std::make_unique<WaitingWriter>(file);
    const DWORD error = slot->writer->write(bytes, size, wake_);
    if (error == 0) {
      result.count = size;
    } else if (error == WaitingWriter::kGivenUp) {
      result.failure = FileFailure::deviceError;
      result.reason = kNotTaken;
    } else {
      const FileStatus status = statusFromWin32(error);
      result.failure = readerGone(error) ? FileFailure::deviceError : status.failure;
      result.reason = status.reason;
    }
    return result;
  }
  while (result.count < size) {
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(size - result.count, kMaxTransfer));
    DWORD written = 0;
    if (!WriteFile(file, bytes + result.count, part, &written, nullptr)) {
      const FileStatus status = lastStatus();
      result.failure = status.failure;
      result.reason = status.reason;
      break;
    }
    if (written == 0) {
      const FileStatus status = statusFromWin32(ERROR_DISK_FULL);
      result.failure = status.failure;
      result.reason = status.reason;
      break;
    }
    result.count += written;
  }
  // A write to a disk file that fails part-way leaves nothing of itself behind: what it did
  // store is cut off again, so the file ends with the last whole write.
  if (result.failure != FileFailure::none && result.count > 0 &&
      GetFileType(file) == FILE_TYPE_DISK) {
    LARGE_INTEGER here{};
    LARGE_INTEGER start{};
    if (SetFilePointerEx(file, LARGE_INTEGER{}, &here, FILE_CURRENT) &&
        here.QuadPart >= static_cast<LONGLONG>(result.count)) {
      start.QuadPart = here.QuadPart - static_cast<LONGLONG>(result.count);
      if (SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && SetEndOfFile(file)) {
        result.count = 0;
      }
    }
  }
  return result;
}

FileStatus WindowsFileSystem::truncate(FileHandle handle) {
  Slot* slot = find(handle);
  if (slot == nullptr) return statusFromWin32(ERROR_INVALID_HANDLE);
  if (!SetFilePointerEx(slot->handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(slot->handle)) {
    return lastStatus();
  }
  return {};
}

void WindowsFileSystem::close(FileHandle handle) {
  Slot* slot = find(handle);
  if (slot == nullptr) return;
  slot->reader.reset();
  slot->writer.reset();
  CloseHandle(slot->handle);
  *slot = Slot{};
}

bool WindowsFileSystem::isCharacterDevice(FileHandle handle) {
  const Slot* slot = find(handle);
  return slot != nullptr && slot->waits;
}

}  // namespace platform
