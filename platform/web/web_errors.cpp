/*
 * Translates errno values into the program's failure kinds and words through one constant table.
 * Both public functions go through the same lookup, so the words reported alone match those in a
 * full status.
 */
#include "platform/web/web_errors.h"

#include <cerrno>

namespace platform {

namespace {

// The words are string literals, so a view of them stays valid for as long as the program runs.
struct Meaning {
  int error;
  FileFailure failure;
  std::string_view words;
};

// Every code the file systems of the page and of Node give for a file operation, with the
// kind of refusal a POSIX host gives it.
constexpr Meaning kMeanings[] = {
    {ENOENT, FileFailure::notFound, "No such file or directory"},
    {ENOTDIR, FileFailure::pathNotFound, "Not a directory"},
    {ELOOP, FileFailure::pathNotFound, "Too many levels of symbolic links"},
    {ENAMETOOLONG, FileFailure::other, "File name too long"},
    {EACCES, FileFailure::accessDenied, "Permission denied"},
    {EPERM, FileFailure::accessDenied, "Operation not permitted"},
    {EISDIR, FileFailure::accessDenied, "Is a directory"},
    {EXDEV, FileFailure::accessDenied, "Invalid cross-device link"},
    {EEXIST, FileFailure::other, "File exists"},
    {EROFS, FileFailure::locked, "Read-only file system"},
    {EBUSY, FileFailure::locked, "Device or resource busy"},
    {ETXTBSY, FileFailure::locked, "Text file busy"},
    {EAGAIN, FileFailure::locked, "Resource temporarily unavailable"},
    {EMFILE, FileFailure::noFreeHandle, "Too many open files"},
    {ENFILE, FileFailure::noFreeHandle, "Too many open files in system"},
    {ENOSPC, FileFailure::noRoom, "No space left on device"},
    {EDQUOT, FileFailure::noRoom, "Disk quota exceeded"},
    {EFBIG, FileFailure::noRoom, "File too large"},
    {EIO, FileFailure::deviceError, "Input/output error"},
    {ENXIO, FileFailure::deviceError, "No such device or address"},
    {ENODEV, FileFailure::deviceError, "No such device"},
    {EPIPE, FileFailure::other, "Broken pipe"},
    {EINVAL, FileFailure::other, "Invalid argument"},
    {EBADF, FileFailure::other, "Bad file descriptor"},
};

// The first row with the code wins, so a code should stand in the table once. Null means the code
// has no row, which statusFromErrno() turns into the general failure.
const Meaning* meaningOf(int error) {
  for (const Meaning& m : kMeanings) {
    if (m.error == error) return &m;
  }
  return nullptr;
}

}  // namespace

FileStatus statusFromErrno(int error) {
  // Zero means no error and gives the default status, not "Unknown error".
  if (error == 0) return {};
  const Meaning* m = meaningOf(error);
  return m != nullptr ? FileStatus{m->failure, m->words}
                      : FileStatus{FileFailure::other, "Unknown error"};
}

// The status is a temporary, but the view taken from it points at a literal and outlives it.
std::string_view errnoWords(int error) { return statusFromErrno(error).reason; }

}  // namespace platform
