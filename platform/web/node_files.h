#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace platform {

// The real files of the program under Node, opened by Node itself (the C library's files go
// through Node by path, and so cannot be kept below the root against a rename in between): for
// writing, by the walk below the root from one directory's descriptor to the next
// (posix/beneath_walk.h, the directories reached through /proc/self/fd), the descriptor reached
// checked again (its real path below the root's), without waiting on a FIFO that has no reader;
// for reading, following links anywhere, a FIFO waiting for its writer. Each descriptor is
// handed to the C library as one of its own, read, written and closed through it, whose file
// status is the open file's. A FIFO or device is written where it stands, never at a position.
class NodeFiles {
 public:
  // What the name walked to is opened for.
  enum class Purpose {
    write,   // writing, without cutting it
    create,  // making it anew (never through a link)
    list,    // reading its entries (a directory)
    place,   // finding out what is there: the link itself where it is one
  };

  virtual ~NodeFiles() = default;

  // Opens the host path `path` (UTF-8, relative to the root) below the root for `purpose`: a
  // descriptor of the C library, or minus the errno value (EXDEV for a name that leads out,
  // kCrossesMount for one on another mount, as the walk has them).
  virtual int openBeneath(const std::string& path, Purpose purpose) = 0;
  // Opens the host path `path` (absolute) for reading, following links: a file (a FIFO waits
  // for its writer) or, with `directory`, a directory's entries (anything else is refused, and
  // nothing waits).
  virtual int openRead(const std::string& path, bool directory = false) = 0;
  // The file standard input (0), output (1) or error (2) is redirected to, as fstat() of the C
  // library gives a file's identity; nothing where it is a terminal or a device.
  virtual std::optional<std::pair<dev_t, ino_t>> standardFile(int stream) = 0;
  // Lets a moment pass (a FIFO's reader takes what it holds meanwhile).
  virtual void pause() = 0;
  // Whether a stop request has come (nodeStopRequest()).
  virtual bool stopRequested() = 0;
};

// The signal number of the stop request that the thread taking the signals handed over
// (node_launcher.js), or 0: none yet, or the program started without that thread.
int nodeStopRequest();
// Lets `milliseconds` pass.
void nodePause(int milliseconds);
// A description of its own for standard output where it is a pipe, written without waiting
// (Node's descriptor, written with nodeWrite), or -1; the shell's stays as it is.
int nodeOwnOutput();
// Writes to Node's descriptor `fd`: the bytes taken, or minus the errno value.
int nodeWrite(int fd, const char* bytes, int size);
// Closes Node's descriptor `fd`.
void nodeClose(int fd);

// The files below `root` (a directory, as the program names it on the host): nullptr where the
// descriptors cannot be walked (no /proc), and under Node alone; defined by the web host.
std::unique_ptr<NodeFiles> nodeFilesAt(const char* root);

}  // namespace platform
