#include "platform/posix/directory_listing.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host_text.h"

namespace platform {

DirectoryListing readDirectory(int fd) {
  DirectoryListing listing;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    listing.error = errno;
    ::close(fd);
    return listing;
  }
  // readdir tells its end from a failure by errno alone: a failure (EOVERFLOW where the file
  // offsets are narrower than the file system's directory positions, EIO, ...) is never taken
  // for the end of a shorter directory.
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      listing.error = errno;
      break;
    }
    const std::string_view hostName = entry->d_name;
    if (hostName == "." || hostName == "..") continue;
    std::optional<std::string> spelt = programText(hostName);
    if (!spelt) continue;
    bool isDirectory = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat st {};
      isDirectory = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    listing.entries.push_back({std::move(*spelt), isDirectory});
  }
  if (listing.error != 0) listing.entries.clear();
  ::closedir(dir);
  return listing;
}

}  // namespace platform
