#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The walk of a host path below the root, one name at a time and from the directory reached,
// never following a link where it leads out: what a POSIX host opens for writing.
//
// Every name is opened in the directory the walk has reached (through its descriptor) without
// following a link there, so that nothing anyone renames, links or mounts meanwhile can take
// the walk elsewhere than each step has checked: a link met is read and its text walked in its
// place while it stays below the root (one spelt as an absolute path is followed when that
// path names a place below the root), ".." leaves the directory last entered and never the
// root, and the system's links to open files (/proc/self/fd/...) are not followed at all. Every
// place reached lies on the root's own mount.

// A refusal of the walk's own, beside the errno values (which stay below 4096): a name that
// crosses into another mount below the root.
inline constexpr int kCrossesMount = 4096 + 1;

// The absolute names of the root (its real path, the shell's name for it), each split into its
// components, for links spelt as absolute paths that stay below it.
class RootNames {
 public:
  // Adds an absolute path that names the root (one with ".." in it is no plain name for it).
  void add(std::string_view path);
  // The rest of the absolute link text `target` below the root ("." for the root itself), or
  // false when it names a place outside.
  bool below(std::string_view target, std::string& rest) const;

 private:
  std::vector<std::vector<std::string>> names_;
};

// What the walk asks of its host, on the host's own descriptors.
class BeneathSteps {
 public:
  virtual ~BeneathSteps() = default;
  // Opens `name` in the directory `at` without following a link there: a directory on the way
  // (`last` false), or the name walked to, for what the walk is for (`last` true). A descriptor,
  // or minus the errno value; a link is ELOOP (the last name) or ENOTDIR (one on the way).
  virtual int open(int at, const std::string& name, bool last) = 0;
  // The text of the link `name` in `at`, or minus the errno value.
  virtual int readLink(int at, const std::string& name, std::string& text) = 0;
  // The mount the open descriptor lies on.
  virtual std::uint64_t mountOf(int fd) = 0;
  // Whether `at` is a directory of the system's own links to open files (/proc/self/fd).
  virtual bool systemLinks(int at) = 0;
  virtual void close(int fd) = 0;
};

// Walks the host path `path` (UTF-8, relative to the root) from the root's descriptor `root`,
// which lies on the mount `rootMount`: the descriptor of what `steps` opens last, or minus the
// errno value (EXDEV for a name that leads out, kCrossesMount for one on another mount).
int walkBeneath(BeneathSteps& steps, int root, std::uint64_t rootMount, const RootNames& names,
                const std::string& path);

}  // namespace platform
