/*
 * Sorts errno values into the program's kinds of refusal, then settles what ENOENT leaves open:
 * whether the file or a directory above it is missing. Both refusal functions change only the
 * failure in the status given and otherwise hand it back as it came.
 */
#include "platform/posix/errno_failure.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace platform {

FileFailure failureFromErrno(int error) {
  switch (error) {
    case 0:
      return FileFailure::none;
    case ENOENT:
      return FileFailure::notFound;
    case ENOTDIR:
    case ELOOP:
      return FileFailure::pathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EXDEV:
      return FileFailure::accessDenied;
    case EROFS:
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where both names have one value, a second case label would not compile.
    case EWOULDBLOCK:
#endif
      return FileFailure::locked;
    case EMFILE:
    case ENFILE:
      return FileFailure::noFreeHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FileFailure::noRoom;
    case EIO:
    case ENXIO:
    case ENODEV:
      return FileFailure::deviceError;
    default:
      return FileFailure::other;
  }
}

FileStatus directoryRefusal(FileStatus status, int error) {
  if (error == ENOENT) status.failure = FileFailure::pathNotFound;
  return status;
}

FileStatus openRefusal(FileStatus status, int error, int at, std::string_view path) {
  if (error != ENOENT) return status;
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return status;  // in `at` itself, which is there
  // For "/name" the text before the slash is empty, which names no directory, so the root is asked
  // instead.
  const std::string parent(slash == 0 ? "/" : path.substr(0, slash));
  struct stat st {};
  // Flags of 0 follow links, so a parent that is a link to a directory counts as there.
  if (::fstatat(at, parent.c_str(), &st, 0) != 0 || !S_ISDIR(st.st_mode)) {
    status.failure = FileFailure::pathNotFound;
  }
  return status;
}

}  // namespace platform
