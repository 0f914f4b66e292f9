/*
 * Opens files relative to an open directory handle and lists directories through the native NT
 * calls, turning failed statuses into Win32 errors. readEntries opens a handle of its own with
 * openIn, walks the packed entries buffer by buffer and hands each to a callback; findEntry uses
 * that to pick one name, entries to collect them all. openByIndex and fileIndex work with the
 * volume index that Entry also carries. A handle returned in Opened is the caller's to close.
 */
#include "platform/windows/nt_files.h"

#include <winternl.h>

#include <cstring>
#include <memory>

namespace platform::nt {

namespace {

// What winternl.h leaves out, as the driver kit's headers define it.
constexpr ULONG kFileDirectoryFile = 0x00000001;
// The system accepts this option only together with SYNCHRONIZE access, which is why both opens
// add that right themselves.
constexpr ULONG kFileSynchronousIoNonAlert = 0x00000020;
constexpr ULONG kFileNonDirectoryFile = 0x00000040;
constexpr ULONG kFileOpenReparsePoint = 0x00200000;
constexpr ULONG kFileOpenByFileId = 0x00002000;
constexpr ULONG kFileOpen = 1;
constexpr ULONG kFileCreate = 2;
constexpr ULONG kObjCaseInsensitive = 0x00000040;
constexpr NTSTATUS kStatusNoMoreFiles = static_cast<NTSTATUS>(0x80000006);
constexpr NTSTATUS kStatusNoSuchFile = static_cast<NTSTATUS>(0xC000000F);
constexpr auto kFileInternalInformation = static_cast<FILE_INFORMATION_CLASS>(6);
constexpr auto kFileIdBothDirectoryInformation = static_cast<FILE_INFORMATION_CLASS>(37);

// FILE_ID_BOTH_DIR_INFORMATION.
struct IdBothEntry {
  // Bytes from the start of this entry to the start of the next; 0 in the last entry of a buffer.
  ULONG nextEntryOffset;
  ULONG fileIndex;
  LARGE_INTEGER creationTime;
  LARGE_INTEGER lastAccessTime;
  LARGE_INTEGER lastWriteTime;
  LARGE_INTEGER changeTime;
  LARGE_INTEGER endOfFile;
  LARGE_INTEGER allocationSize;
  ULONG fileAttributes;
  // In bytes, not characters, and the name has no terminating null.
  ULONG fileNameLength;
  ULONG eaSize;  // the reparse tag, for a reparse point
  CCHAR shortNameLength;
  WCHAR shortName[12];
  LARGE_INTEGER fileId;
  // Only the first character: the name runs on past the end of the struct.
  WCHAR fileName[1];
};

}  // namespace

}  // namespace platform::nt

// ntdll's own, which winternl.h does not declare (the driver kit's ntifs.h does).
// NOLINTNEXTLINE(readability-identifier-naming): the system's name for it
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PVOID apcRoutine,
                                               PVOID apcContext, PIO_STATUS_BLOCK status,
                                               PVOID information, ULONG length,
                                               FILE_INFORMATION_CLASS informationClass,
                                               BOOLEAN returnSingleEntry, PUNICODE_STRING fileName,
                                               BOOLEAN restartScan);

namespace platform::nt {

namespace {

DWORD win32Error(NTSTATUS status) { return RtlNtStatusToDosError(status); }

// Borrows the text without copying it, so the view must outlive the native call. Lengths are in
// bytes: "abc" gives 6. The const_cast is there because the struct's pointer type is not const.
UNICODE_STRING counted(std::wstring_view text) {
  UNICODE_STRING string{};
  string.Buffer = const_cast<PWSTR>(text.data());
  string.Length = static_cast<USHORT>(text.size() * sizeof(wchar_t));
  string.MaximumLength = string.Length;
  return string;
}

// Names the listing takes as a pattern rather than as a name.
bool hasWildcards(std::wstring_view name) { return name.find_first_of(L"*?<>\"") != name.npos; }

// Compares by code unit, independent of the user's locale, as file names need.
bool sameName(std::wstring_view a, std::wstring_view b, bool ignoringCase) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()),
                              ignoringCase ? TRUE : FALSE) == CSTR_EQUAL;
}

// Reads the entries of a fresh handle of `directory` that `mask` matches (all of them when it
// is empty), handing each to `take`.
template <typename Take>
DWORD readEntries(HANDLE directory, std::wstring_view mask, Take take) {
  // A listing's position and pattern belong to the handle, so a fresh one starts at the beginning
  // and leaves the caller's handle undisturbed.
  const Opened listing =
      openIn(directory, L"", FILE_LIST_DIRECTORY | SYNCHRONIZE, Disposition::open, Kind::directory);
  if (listing.handle == nullptr) return listing.error;
  constexpr ULONG kBufferSize = 64 * 1024;
  // Allocated as ULONGLONG because the entries hold 64-bit fields and the system wants the buffer
  // aligned for them.
  auto buffer = std::make_unique<ULONGLONG[]>(kBufferSize / sizeof(ULONGLONG));
  UNICODE_STRING pattern = counted(mask);
  DWORD error = 0;
  for (bool first = true;; first = false) {
    IO_STATUS_BLOCK io{};
    // The pattern and the restart go with the first call only; later calls carry on from where the
    // handle stands.
    const NTSTATUS status =
        NtQueryDirectoryFile(listing.handle, nullptr, nullptr, nullptr, &io, buffer.get(),
                             kBufferSize, kFileIdBothDirectoryInformation, FALSE,
                             first && !mask.empty() ? &pattern : nullptr, first ? TRUE : FALSE);
    // Both statuses are negative, so they must be tested before the general failure below. An end
    // on the first call means that nothing matched; after a filled buffer it is the normal finish
    // and error stays 0.
    if (status == kStatusNoMoreFiles || (status == kStatusNoSuchFile && first)) {
      if (first) error = ERROR_FILE_NOT_FOUND;
      break;
    }
    if (status < 0) {
      error = win32Error(status);
      break;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.get());
    for (ULONG offset = 0;;) {
      IdBothEntry raw;
      // Copies just the fixed part, 104 bytes up to fileName. The whole struct is 112 with
      // padding, more than a last entry with a one-letter name (106 bytes) has to offer.
      std::memcpy(&raw, bytes + offset, offsetof(IdBothEntry, fileName));
      Entry entry;
      entry.name.resize(raw.fileNameLength / sizeof(wchar_t));
      std::memcpy(entry.name.data(), bytes + offset + offsetof(IdBothEntry, fileName),
                  entry.name.size() * sizeof(wchar_t));
      entry.attributes = raw.fileAttributes;
      // The field means a reparse tag only when the attribute says so; otherwise it is the size of
      // extended attributes and is not passed on.
      entry.reparseTag = (raw.fileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? raw.eaSize : 0;
      entry.index = static_cast<ULONGLONG>(raw.fileId.QuadPart);
      if (entry.name != L"." && entry.name != L"..") take(std::move(entry));
      if (raw.nextEntryOffset == 0) break;
      offset += raw.nextEntryOffset;
    }
  }
  CloseHandle(listing.handle);
  return error;
}

}  // namespace

Opened openIn(HANDLE directory, std::wstring_view name, ACCESS_MASK access, Disposition disposition,
              Kind kind, Links links) {
  UNICODE_STRING string = counted(name);
  OBJECT_ATTRIBUTES attributes{};
  // Giving the directory as the root makes the name relative to that handle, not to any current
  // path.
  InitializeObjectAttributes(&attributes, &string, kObjCaseInsensitive, directory, nullptr);
  IO_STATUS_BLOCK io{};
  Opened opened;
  const ULONG options = kFileSynchronousIoNonAlert |
                        (links == Links::opened ? kFileOpenReparsePoint : 0) |
                        (kind == Kind::directory ? kFileDirectoryFile : kFileNonDirectoryFile);
  const ULONG share = (access & FILE_WRITE_DATA) != 0
                          ? FILE_SHARE_READ
                          : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const NTSTATUS status = NtCreateFile(
      &opened.handle, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share,
      disposition == Disposition::create ? kFileCreate : kFileOpen, options, nullptr, 0);
  // Negative statuses are the warnings and errors. The handle is set to null here so that callers
  // can test it alone.
  if (status < 0) {
    opened.handle = nullptr;
    opened.error = win32Error(status);
  }
  return opened;
}

Opened openByIndex(HANDLE directory, ULONGLONG index) {
  // For an open by index the "name" is the eight raw bytes of the number, so Buffer points at the
  // parameter itself and Length is 8.
  UNICODE_STRING string{};
  string.Buffer = reinterpret_cast<PWSTR>(&index);
  string.Length = sizeof index;
  string.MaximumLength = sizeof index;
  OBJECT_ATTRIBUTES attributes{};
  InitializeObjectAttributes(&attributes, &string, 0, directory, nullptr);
  IO_STATUS_BLOCK io{};
  Opened opened;
  // Neither the directory nor the non-directory option is given, so the index may belong to either
  // kind.
  const NTSTATUS status = NtCreateFile(
      &opened.handle, FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &io, nullptr,
      FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kFileOpen,
      kFileSynchronousIoNonAlert | kFileOpenByFileId | kFileOpenReparsePoint, nullptr, 0);
  if (status < 0) {
    opened.handle = nullptr;
    opened.error = win32Error(status);
  }
  return opened;
}

std::optional<Entry> findEntry(HANDLE directory, std::wstring_view name, DWORD& error) {
  std::optional<Entry> found;
  // Where the listing matched more than one (names differing in case only, on a host whose
  // directories tell them apart), the one spelt as asked wins, as it does for the open.
  error =
      readEntries(directory, hasWildcards(name) ? std::wstring_view() : name, [&](Entry&& entry) {
        // Needed even with a mask: a name with wildcards lists the whole directory, and only an
        // entry whose full name matches may count.
        if (!sameName(entry.name, name, true)) return;
        // Asked for "Readme", a listing of "README" then "Readme" first keeps "README" and then
        // replaces it; in the other order the exact one stays.
        if (!found || (sameName(entry.name, name, false) && !sameName(found->name, name, false))) {
          found = std::move(entry);
        }
      });
  if (!found && error == 0) error = ERROR_FILE_NOT_FOUND;
  // A match counts even if the listing failed further on, so that later error is dropped.
  if (found) error = 0;
  return found;
}

std::vector<Entry> entries(HANDLE directory, DWORD& error) {
  std::vector<Entry> all;
  error = readEntries(directory, {}, [&](Entry&& entry) { all.push_back(std::move(entry)); });
  // A listing that broke off halfway is not handed out as if it were complete.
  if (error != 0) all.clear();
  return all;
}

std::optional<ULONGLONG> fileIndex(HANDLE file) {
  IO_STATUS_BLOCK io{};
  LARGE_INTEGER index{};
  if (NtQueryInformationFile(file, &io, &index, sizeof index, kFileInternalInformation) < 0) {
    return std::nullopt;
  }
  return static_cast<ULONGLONG>(index.QuadPart);
}

}  // namespace platform::nt
