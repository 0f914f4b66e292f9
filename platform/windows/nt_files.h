#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/win32.h"

// The system's native file calls that Win32 has no form of: a name opened in a directory held
// open (whatever becomes of the path that led to it, the way openat is on Linux), and one
// name looked up in such a directory.
namespace platform::nt {

// A handle, or the Win32 error of the failed call (the handle is then null).
struct Opened {
  HANDLE handle = nullptr;
  DWORD error = 0;
};

// What an open asks for: whether the name must exist or be made anew (a new one is never made
// through a link), whether it must be a directory or must not be one, and whether a symbolic
// link or a junction is opened itself or followed. (Wine always follows links.)
enum class Disposition { open, create };
enum class Kind { directory, file };
enum class Links { opened, followed };

// Opens `name`, one name without separators, in the open directory `directory` (its own
// handle again for an empty name), for synchronous use. Opened for writing, it is shared for
// reading only (one writer at a time); otherwise shared for everything.
Opened openIn(HANDLE directory, std::wstring_view name, ACCESS_MASK access, Disposition disposition,
              Kind kind, Links links = Links::opened);

// Opens the file whose index on its volume is `index`, for its attributes. Windows looks for it
// on the whole volume of `directory`; Wine among the entries below `directory` only, each
// looked at itself (a link is not followed), so that under Wine an open that succeeds shows
// that the file has a name of its own below the directory.
Opened openByIndex(HANDLE directory, ULONGLONG index);

// One entry of a directory as its listing has it.
struct Entry {
  std::wstring name;
  DWORD attributes = 0;
  DWORD reparseTag = 0;  // the kind of reparse point, where the entry is one
  ULONGLONG index = 0;   // the file's index on its volume (as FileInternalInformation has it)
};

// The entry of `directory` that `name` names (without regard to case, as the opens look it up),
// or the Win32 error; a name that is not there is ERROR_FILE_NOT_FOUND. `directory` is read
// through a handle of its own, so any handle of it will do.
std::optional<Entry> findEntry(HANDLE directory, std::wstring_view name, DWORD& error);

// Every entry of `directory` but "." and "..", or the Win32 error (then empty).
std::vector<Entry> entries(HANDLE directory, DWORD& error);

// The index of an open file on its volume, or nothing.
std::optional<ULONGLONG> fileIndex(HANDLE file);

}  // namespace platform::nt
