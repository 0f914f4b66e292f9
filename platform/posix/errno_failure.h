#pragma once

#include <string_view>

#include "platform/file_system.h"

namespace platform {

// What a POSIX host's errno values mean to the program, alike on every such host: the kind of
// refusal each is. The words beside it are each host's own (its C library's).

// The kind of refusal an errno value is: the one table from POSIX codes to FileFailure.
FileFailure failureFromErrno(int error);

// The refusal of a directory's open that failed with `error`, as `status` has it: a directory
// that is not there is a path not found, never a file not found.
FileStatus directoryRefusal(FileStatus status, int error);

// The refusal of an open of the file at `path` that failed with `error`, as `status` has it:
// a name that is not there is the file's own absence (notFound) only where the directory above
// it is there, and a path not found otherwise. `path` is relative to the directory `at` (a
// descriptor), or absolute with `at` AT_FDCWD.
FileStatus openRefusal(FileStatus status, int error, int at, std::string_view path);

}  // namespace platform
