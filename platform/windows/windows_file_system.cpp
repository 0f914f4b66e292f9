#include "platform/windows/windows_file_system.h"

#include <algorithm>

#include "platform/refusal_reasons.h"
#include "platform/windows/wide_text.h"

namespace platform {

using reasons::kLeadsOutside;
using reasons::kLinkToNothing;
using reasons::kOtherNames;
using reasons::kReadByThisRun;

namespace {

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

constexpr DWORD kMaxTransfer = 1u << 30;

FileStatus lastStatus() { return statusFromWin32(GetLastError()); }

// Opens `path` (a file or a directory) for its attributes only, whoever else has it open.
HANDLE openAttributes(const std::wstring& path) {
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The identity of an open disk file (its volume and index), when it is one.
std::optional<WindowsFileSystem::Identity> identityOf(
    HANDLE file, BY_HANDLE_FILE_INFORMATION* information = nullptr) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (file == nullptr || file == INVALID_HANDLE_VALUE || GetFileType(file) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(file, &info)) {
    return std::nullopt;
  }
  if (information != nullptr) *information = info;
  return WindowsFileSystem::Identity{info.dwVolumeSerialNumber, info.nFileIndexHigh,
                                     info.nFileIndexLow};
}

// The failure of the last call about a directory: one that is missing is a path not found.
FileStatus lastDirectoryStatus() {
  FileStatus status = lastStatus();
  if (status.failure == FileFailure::notFound) status.failure = FileFailure::pathNotFound;
  return status;
}

}  // namespace

WindowsFileSystem::WindowsFileSystem(const std::wstring& root) {
  const std::wstring start = root.empty() ? currentDirectory() : root;
  const HANDLE directory = openAttributes(start);
  if (directory == INVALID_HANDLE_VALUE) {
    // Without the start-up directory every operation fails the way opening it did.
    rootFailure_ = lastDirectoryStatus();
    return;
  }
  root_ = finalPath(directory);
  if (root_.empty()) {
    rootFailure_ = lastStatus();
    if (rootFailure_.ok()) rootFailure_ = {FileFailure::pathNotFound, {}};
  }
  CloseHandle(directory);
}

WindowsFileSystem::~WindowsFileSystem() {
  for (HANDLE file : handles_) {
    if (file != nullptr) CloseHandle(file);
  }
}

std::wstring WindowsFileSystem::hostPath(std::string_view path) const {
  std::wstring name = wideName(path);
  std::replace(name.begin(), name.end(), L'/', L'\\');
  return join(root_, name);
}

bool WindowsFileSystem::beneathRoot(HANDLE file, bool rootToo) const {
  const std::wstring path = finalPath(file);
  if (rootToo && path.size() == root_.size() &&
      CompareStringOrdinal(path.data(), static_cast<int>(path.size()), root_.data(),
                           static_cast<int>(root_.size()), TRUE) == CSTR_EQUAL) {
    return true;
  }
  std::wstring prefix = root_;
  if (prefix.empty() || prefix.back() != L'\\') prefix += L'\\';
  if (path.size() <= prefix.size()) return false;
  return CompareStringOrdinal(path.data(), static_cast<int>(prefix.size()), prefix.data(),
                              static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

FileHandle WindowsFileSystem::keep(HANDLE file) {
  const auto free = std::find(handles_.begin(), handles_.end(), nullptr);
  if (free != handles_.end()) {
    *free = file;
    return static_cast<FileHandle>(free - handles_.begin());
  }
  handles_.push_back(file);
  return static_cast<FileHandle>(handles_.size() - 1);
}

HANDLE WindowsFileSystem::find(FileHandle handle) const {
  if (handle < 0 || static_cast<std::size_t>(handle) >= handles_.size()) return nullptr;
  return handles_[static_cast<std::size_t>(handle)];
}

ListResult WindowsFileSystem::list(std::string_view directory, Access access) {
  if (!rootFailure_.ok()) return refused<ListResult>(rootFailure_);
  const std::wstring host = hostPath(directory);
  if (access == Access::write) {
    // Listed for writing below it: the directory itself must lie below the root.
    const HANDLE opened = openAttributes(host);
    if (opened == INVALID_HANDLE_VALUE) return refused<ListResult>(lastDirectoryStatus());
    const bool inside = beneathRoot(opened, true);
    CloseHandle(opened);
    if (!inside) return refused<ListResult>({FileFailure::accessDenied, kLeadsOutside});
  }
  ListResult result;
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
    // A name without a code page 437 form cannot be typed: it never matches.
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
  // A directory cannot be opened this way: it is refused as access denied.
  const HANDLE file = CreateFileW(hostPath(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return refused<OpenResult>(lastStatus());
  if (const std::optional<Identity> identity = identityOf(file)) read_->push_back(*identity);
  OpenResult result;
  result.handle = keep(file);
  return result;
}

OpenResult WindowsFileSystem::openWrite(std::string_view path) {
  if (!rootFailure_.ok()) return refused<OpenResult>(rootFailure_);
  // Opened as it is (nothing cut yet) and shared for reading only: one writer at a time.
  const HANDLE file = CreateFileW(hostPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return refused<OpenResult>(lastStatus());
  if (!beneathRoot(file)) {
    CloseHandle(file);
    return refused<OpenResult>({FileFailure::accessDenied, kLeadsOutside});
  }
  // Decided before anything is cut: a file with other names (a hard link's other name may lie
  // outside), a file this run has read (a word list). (The file standard output goes to is held
  // by the share mode: its handle writes, which ours does not share.)
  BY_HANDLE_FILE_INFORMATION info{};
  if (const std::optional<Identity> identity = identityOf(file, &info)) {
    FileStatus refusal;
    if (info.nNumberOfLinks > 1) {
      refusal = {FileFailure::accessDenied, kOtherNames};
    } else if (std::find(read_->begin(), read_->end(), *identity) != read_->end()) {
      refusal = {FileFailure::locked, kReadByThisRun};
    }
    if (!refusal.ok()) {
      CloseHandle(file);
      return refused<OpenResult>(refusal);
    }
  }
  OpenResult result;
  result.handle = keep(file);
  return result;
}

FileStatus WindowsFileSystem::create(std::string_view path) {
  if (!rootFailure_.ok()) return rootFailure_;
  const std::wstring host = hostPath(path);
  const HANDLE file = CreateFileW(host.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return statusFromWin32(error);
    // Someone else made it in the meantime: it exists now, which is what was asked for. A link
    // to nothing, though, exists without there being anything to open.
    const HANDLE existing = openAttributes(host);
    if (existing != INVALID_HANDLE_VALUE) {
      CloseHandle(existing);
      return {};
    }
    const FileStatus status = lastStatus();
    if (status.failure == FileFailure::notFound) return {FileFailure::accessDenied, kLinkToNothing};
    return status;
  }
  if (!beneathRoot(file)) {
    // Made through a link that leads out: the file goes again, by this very handle.
    FILE_DISPOSITION_INFO disposition{TRUE};
    SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    CloseHandle(file);
    return {FileFailure::accessDenied, kLeadsOutside};
  }
  CloseHandle(file);
  return {};
}

TransferResult WindowsFileSystem::read(FileHandle handle, char* buffer, std::size_t size) {
  TransferResult result;
  const HANDLE file = find(handle);
  if (file == nullptr) return refused<TransferResult>(statusFromWin32(ERROR_INVALID_HANDLE));
  DWORD got = 0;
  if (!ReadFile(file, buffer, static_cast<DWORD>(std::min<std::size_t>(size, kMaxTransfer)), &got,
                nullptr)) {
    const DWORD error = GetLastError();
    // A pipe whose writer has gone has simply ended.
    if (error != ERROR_BROKEN_PIPE) return refused<TransferResult>(statusFromWin32(error));
    return result;
  }
  result.count = got;
  return result;
}

TransferResult WindowsFileSystem::write(FileHandle handle, const char* bytes, std::size_t size) {
  TransferResult result;
  const HANDLE file = find(handle);
  if (file == nullptr) return refused<TransferResult>(statusFromWin32(ERROR_INVALID_HANDLE));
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
  const HANDLE file = find(handle);
  if (file == nullptr) return statusFromWin32(ERROR_INVALID_HANDLE);
  if (!SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
    return lastStatus();
  }
  return {};
}

void WindowsFileSystem::close(FileHandle handle) {
  const HANDLE file = find(handle);
  if (file == nullptr) return;
  CloseHandle(file);
  handles_[static_cast<std::size_t>(handle)] = nullptr;
}

bool WindowsFileSystem::isCharacterDevice(FileHandle handle) {
  const HANDLE file = find(handle);
  return file != nullptr && GetFileType(file) != FILE_TYPE_DISK;
}

}  // namespace platform
