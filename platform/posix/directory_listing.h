#pragma once

#include <vector>

#include "platform/file_system.h"

namespace platform {

// The entries of a directory as the program lists them, or the errno value of the failure.
struct DirectoryListing {
  std::vector<DirectoryEntry> entries;  // in the order the host reads them
  int error = 0;
};

// Reads the directory open on `fd` (and closes it): its entries without "." and "..", each
// under its code page 437 name (a host name without one is left out, as nothing could match
// it), a link a directory when what it leads to is one. A read that fails part of the way is
// the failure, with no entries: never a directory shorter than it is.
DirectoryListing readDirectory(int fd);

}  // namespace platform
