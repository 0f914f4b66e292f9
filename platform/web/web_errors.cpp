/*
 * Turns an errno value into a refusal: the kind comes from the mapping shared with the POSIX
 * hosts, the words from a table here, which keeps no state between calls.
 */
#include "platform/web/web_errors.h"

#include <cerrno>

#include "platform/posix/errno_failure.h"

namespace platform {

namespace {

struct Words {
  int error;
  // Views a string literal, so a caller may keep the words without copying them.
  std::string_view words;
};

// Every code the file systems of the page and of Node give for a file operation.
constexpr Words kWords[] = {
    {ENOENT, "No such file or directory"},
    {ENOTDIR, "Not a directory"},
    {ELOOP, "Too many levels of symbolic links"},
    {ENAMETOOLONG, "File name too long"},
    {EACCES, "Permission denied"},
    {EPERM, "Operation not permitted"},
    {EISDIR, "Is a directory"},
    {EXDEV, "Invalid cross-device link"},
    {EEXIST, "File exists"},
    {EROFS, "Read-only file system"},
    {EBUSY, "Device or resource busy"},
    {ETXTBSY, "Text file busy"},
    {EAGAIN, "Resource temporarily unavailable"},
    {EMFILE, "Too many open files"},
    {ENFILE, "Too many open files in system"},
    {ENOSPC, "No space left on device"},
    {EDQUOT, "Disk quota exceeded"},
    {EFBIG, "File too large"},
    {EIO, "Input/output error"},
    {ENXIO, "No such device or address"},
    {ENODEV, "No such device"},
    {EPIPE, "Broken pipe"},
    {EINVAL, "Invalid argument"},
    {EBADF, "Bad file descriptor"},
};

}  // namespace

FileStatus statusFromErrno(int error) {
  // Zero has no entry in the table, so without this test a success would carry "Unknown error" as
  // its reason.
  if (error == 0) return {};
  return {failureFromErrno(error), errnoWords(error)};
}

std::string_view errnoWords(int error) {
  // The entries are in no numeric order, hence the scan from the front: ENOSPC matches at the
  // sixteenth.
  for (const Words& w : kWords) {
    if (w.error == error) return w.words;
  }
  return "Unknown error";
}

}  // namespace platform
