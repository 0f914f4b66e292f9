// What the POSIX hosts make of errno values: the kind of refusal of each, and the rules of a
// name or a directory that is not there.
#include "platform/posix/errno_failure.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/printers.h"
#include "support/scratch_directory.h"

namespace {

using platform::FileFailure;
using platform::FileStatus;

TEST(ErrnoFailure, EveryCodeHasItsKindOfRefusal) {
  struct Case {
    int error;
    FileFailure failure;
  };
  const Case cases[] = {
      {0, FileFailure::none},
      {ENOENT, FileFailure::notFound},
      {ENOTDIR, FileFailure::pathNotFound},
      {ELOOP, FileFailure::pathNotFound},
      {EACCES, FileFailure::accessDenied},
      {EPERM, FileFailure::accessDenied},
      {EISDIR, FileFailure::accessDenied},
      {EROFS, FileFailure::locked},
      {EBUSY, FileFailure::locked},
      {ETXTBSY, FileFailure::locked},
      {EAGAIN, FileFailure::locked},
      {EMFILE, FileFailure::noFreeHandle},
      {ENFILE, FileFailure::noFreeHandle},
      {ENOSPC, FileFailure::noRoom},
      {EDQUOT, FileFailure::noRoom},
      {EFBIG, FileFailure::noRoom},
      {EIO, FileFailure::deviceError},
      {ENXIO, FileFailure::deviceError},
      {ENODEV, FileFailure::deviceError},
      {EXDEV, FileFailure::accessDenied},
      {EINVAL, FileFailure::other},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::failureFromErrno(c.error), c.failure) << c.error;
  }
}

// Only a directory that is not there changes its kind; the host's words stay.
TEST(ErrnoFailure, AMissingDirectoryIsAPathNotFound) {
  const FileStatus missing = platform::directoryRefusal({FileFailure::notFound, "words"}, ENOENT);
  EXPECT_EQ(missing.failure, FileFailure::pathNotFound);
  EXPECT_EQ(missing.reason, "words");
  const FileStatus denied = platform::directoryRefusal({FileFailure::accessDenied, "no"}, EACCES);
  EXPECT_EQ(denied.failure, FileFailure::accessDenied);
}

// A name that is not there is the file's own absence where its directory is there, and a path
// not found where it is not (missing, or a file); other refusals are left as they are.
TEST(ErrnoFailure, AMissingFileIsNotFoundOnlyWhereItsDirectoryIsThere) {
  const testing_support::ScratchDirectory scratch;
  scratch.put("dir/there.txt", "x");
  const std::string root = scratch.path().string();
  const int at = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(at, 0);
  struct Case {
    int at;
    std::string path;
    int error;
    FileFailure before;
    FileFailure after;
  };
  const Case cases[] = {
      {at, "new.txt", ENOENT, FileFailure::notFound, FileFailure::notFound},
      {at, "dir/new.txt", ENOENT, FileFailure::notFound, FileFailure::notFound},
      {at, "none/new.txt", ENOENT, FileFailure::notFound, FileFailure::pathNotFound},
      {at, "dir/there.txt/new.txt", ENOENT, FileFailure::notFound, FileFailure::pathNotFound},
      {at, "none/new.txt", EACCES, FileFailure::accessDenied, FileFailure::accessDenied},
      {AT_FDCWD, root + "/dir/new.txt", ENOENT, FileFailure::notFound, FileFailure::notFound},
      {AT_FDCWD, root + "/none/new.txt", ENOENT, FileFailure::notFound, FileFailure::pathNotFound},
      {AT_FDCWD, "/new.txt", ENOENT, FileFailure::notFound, FileFailure::notFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " errno " + std::to_string(c.error));
    const FileStatus status = platform::openRefusal({c.before, "words"}, c.error, c.at, c.path);
    EXPECT_EQ(status.failure, c.after);
    EXPECT_EQ(status.reason, "words");
  }
  ::close(at);
}

}  // namespace
