#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "support/file_bytes.h"

namespace testing_support {

// A fresh empty directory below the system's temporary directory, named `prefix`-XXXXXX; the
// caller removes it (ScratchDirectory does).
inline std::string makeTempDirectory(const std::string& prefix = "quillborrow-test") {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  return pattern;
}

// A fresh directory below the system's temporary directory, removed with everything in it when
// the object goes (write bits a test took away given back first); files put into it and read
// back by paths relative to it.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& prefix = "quillborrow")
      : path_(makeTempDirectory(prefix)) {}
  ~ScratchDirectory() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      }
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` in it, as a string.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  // Writes `bytes` to the file at `relative`, making the directories on the way.
  void put(const std::filesystem::path& relative, const std::string& bytes) const {
    std::filesystem::create_directories((path_ / relative).parent_path());
    writeFile(path_ / relative, bytes);
  }
  // The bytes of the file at `relative` (empty when there is none).
  std::string get(const std::filesystem::path& relative) const {
    return readFile(path_ / relative);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace testing_support
