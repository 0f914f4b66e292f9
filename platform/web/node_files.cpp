#include "platform/web/node_files.h"

#include <emscripten.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/posix/beneath_walk.h"

namespace platform {

namespace {

// Node's side. Names go to Node as their bytes (a Buffer), never decoded. An error is minus its
// errno value as the C library numbers it (emscripten's ERRNO_CODES, by Node's code for it).
// clang-format off
EM_JS(int, qb_node_proc_available, (), {
  try {
    return require("fs").existsSync("/proc/self/fd") ? 1 : 0;
  } catch (error) {
    return 0;
  }
});

// The root's descriptor (a directory Node opened), or minus the errno value.
EM_JS(int, qb_node_open_root, (const char* path, int length), {
  const fs = require("fs");
  const c = fs.constants;
  const name = Buffer.from(HEAPU8.subarray(path, path + length));
  try {
    return fs.openSync(name, c.O_RDONLY | c.O_DIRECTORY);
  } catch (error) {
    try {
      return fs.openSync(name, 0o10000000 | c.O_DIRECTORY);  // O_PATH: searched, not read
    } catch (again) {
      return -(ERRNO_CODES[again.code] || ERRNO_CODES.EIO);
    }
  }
});

// Opens `name` in the directory open on `at` without following a link there (O_NOFOLLOW), a
// directory on the way (`last` 0) as a place to go on from (O_PATH), the last name for
// `purpose` (NodeFiles::Purpose): writing without waiting for a FIFO's reader, creating, a
// directory's entries, the place itself.
EM_JS(int, qb_node_open_at, (int at, const char* name, int length, int last, int purpose), {
  const fs = require("fs");
  const c = fs.constants;
  const kPath = 0o10000000;  // O_PATH
  const path = Buffer.concat([Buffer.from("/proc/self/fd/" + at + "/"),
                              Buffer.from(HEAPU8.subarray(name, name + length))]);
  let flags = c.O_NOFOLLOW;
  if (!last) flags |= kPath | c.O_DIRECTORY;
  else if (purpose == 0) flags |= c.O_WRONLY | c.O_NONBLOCK | c.O_NOCTTY;
  else if (purpose == 1) flags |= c.O_WRONLY | c.O_CREAT | c.O_EXCL | c.O_NONBLOCK | c.O_NOCTTY;
  else if (purpose == 2) flags |= c.O_RDONLY | c.O_DIRECTORY;
  else flags |= kPath;
  let fd = -1;
  try {
    fd = fs.openSync(path, flags, 0o666);
    // A place opened where a link is, is the link: not what it leads to.
    if (last && purpose == 3 && fs.fstatSync(fd).isSymbolicLink()) {
      fs.closeSync(fd);
      return -ERRNO_CODES.ELOOP;
    }
    return fd;
  } catch (error) {
    if (fd >= 0) fs.closeSync(fd);
    return -(ERRNO_CODES[error.code] || ERRNO_CODES.EIO);
  }
});

// The text of the link `name` in `at` into `text` (of `size` bytes): its length, or minus the
// errno value.
EM_JS(int, qb_node_read_link, (int at, const char* name, int length, char* text, int size), {
  const fs = require("fs");
  const path = Buffer.concat([Buffer.from("/proc/self/fd/" + at + "/"),
                              Buffer.from(HEAPU8.subarray(name, name + length))]);
  try {
    const target = fs.readlinkSync(path, {encoding: "buffer"});
    if (target.length >= size) return -ERRNO_CODES.ENAMETOOLONG;
    HEAPU8.set(target, text);
    return target.length;
  } catch (error) {
    return -(ERRNO_CODES[error.code] || ERRNO_CODES.EIO);
  }
});

// The mount the descriptor lies on: its mount id, else (2^52 beside) its device.
EM_JS(double, qb_node_mount_of, (int fd), {
  const fs = require("fs");
  try {
    const info = fs.readFileSync("/proc/self/fdinfo/" + fd, "latin1");
    const at = info.indexOf("mnt_id:");
    if (at >= 0) return parseInt(info.slice(at + 7), 10);
    return 2 ** 52 + fs.fstatSync(fd).dev;
  } catch (error) {
    return -1;
  }
});

EM_JS(int, qb_node_system_links, (int at), {
  try {
    return require("fs").statfsSync("/proc/self/fd/" + at).type == 0x9fa0 ? 1 : 0;  // /proc's
  } catch (error) {
    return 0;
  }
});

EM_JS(void, qb_node_close, (int fd), {
  try {
    require("fs").closeSync(fd);
  } catch (error) {
  }
});

// Whether the file open on `fd` lies below the directory open on `root`, by the real paths the
// system gives both descriptors.
EM_JS(int, qb_node_inside, (int fd, int root), {
  const fs = require("fs");
  try {
    const path = fs.readlinkSync("/proc/self/fd/" + fd, {encoding: "buffer"});
    let top = fs.readlinkSync("/proc/self/fd/" + root, {encoding: "buffer"});
    if (path.equals(top)) return 1;
    if (top[top.length - 1] != 0x2f) top = Buffer.concat([top, Buffer.from("/")]);
    return path.length > top.length && path.subarray(0, top.length).equals(top) ? 1 : 0;
  } catch (error) {
    return 0;
  }
});

// The real path of the directory open on `fd` into `text` (of `size` bytes), and beside it
// the shell's name for the working directory where that names the same directory (`root` is
// "."): the two lengths in one, the second times 65536; minus an errno value.
EM_JS(int, qb_node_root_names, (int fd, int root, char* text, int size), {
  const fs = require("fs");
  try {
    const real = fs.readlinkSync("/proc/self/fd/" + fd, {encoding: "buffer"});
    let shell = Buffer.alloc(0);
    const pwd = process.env.PWD;
    if (root && pwd && pwd.startsWith("/")) {
      const named = fs.statSync(pwd);
      const actual = fs.fstatSync(fd);
      if (named.dev == actual.dev && named.ino == actual.ino) shell = Buffer.from(pwd);
    }
    if (real.length + shell.length > size || real.length >= 65536) {
      return -ERRNO_CODES.ENAMETOOLONG;
    }
    HEAPU8.set(real, text);
    HEAPU8.set(shell, text + real.length);
    return real.length + shell.length * 65536;
  } catch (error) {
    return -(ERRNO_CODES[error.code] || ERRNO_CODES.EIO);
  }
});

// Opens the file at `path` for reading, following links (a FIFO's open waits for its writer),
// or with `directory` a directory.
EM_JS(int, qb_node_open_read, (const char* path, int length, int directory), {
  const fs = require("fs");
  const c = fs.constants;
  try {
    return fs.openSync(Buffer.from(HEAPU8.subarray(path, path + length)),
                       c.O_RDONLY | c.O_NOCTTY | (directory ? c.O_DIRECTORY : 0));
  } catch (error) {
    return -(ERRNO_CODES[error.code] || ERRNO_CODES.EIO);
  }
});

// Hands the descriptor Node opened to the C library as its own, under the same number, with
// `flags` as the C library has them: a stream whose path is the descriptor's own
// (/proc/self/fd/N), so that what the C library looks up by the stream's path (its status,
// its entries) is the open file's. A FIFO or device is no stream to seek on.
EM_JS(int, qb_node_adopt, (int fd, int flags), {
  const fs = require("fs");
  try {
    const st = fs.fstatSync(fd);
    const path = "/proc/self/fd/" + fd;
    const node = {id: st.ino, mode: st.mode, node_ops: NODERAWFS, path: path};
    FS.createStream({nfd: fd, position: 0, path: path, flags: flags, node: node,
                     seekable: st.isFile() || st.isDirectory()}, fd, fd);
    return fd;
  } catch (error) {
    try {
      fs.closeSync(fd);
    } catch (ignored) {
    }
    return -(ERRNO_CODES[error.code] || ERRNO_CODES.EMFILE);
  }
});

// The identity of the file a standard stream goes to (its device as the C library's fstat()
// keeps it, in 32 bits): 1, or 0 where it is a terminal or a device.
EM_JS(int, qb_node_standard_file, (int stream, double* identity), {
  try {
    const st = require("fs").fstatSync(stream);
    if (st.isCharacterDevice() || st.isBlockDevice()) return 0;
    HEAPF64[identity >> 3] = st.dev >>> 0;
    HEAPF64[(identity >> 3) + 1] = st.ino;
    return 1;
  } catch (error) {
    return 0;
  }
});

EM_JS(void, qb_node_pause, (int milliseconds), {
  Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, milliseconds);
});

// A description of its own for standard output where it is a pipe, written without waiting
// (Node's descriptor, or -1): the shell's stays as it is.
EM_JS(int, qb_node_own_output, (), {
  try {
    const fs = require("fs");
    if (!fs.fstatSync(1).isFIFO()) return -1;
    return fs.openSync("/proc/self/fd/1", fs.constants.O_WRONLY | fs.constants.O_NONBLOCK);
  } catch (error) {
    return -1;
  }
});

// Writes to Node's descriptor `fd`: the bytes taken, or minus the errno value.
EM_JS(int, qb_node_write, (int fd, const char* bytes, int size), {
  try {
    return require("fs").writeSync(fd, HEAPU8, bytes, size);
  } catch (error) {
    return -(ERRNO_CODES[error.code] || ERRNO_CODES.EIO);
  }
});

EM_JS(int, qb_node_stop_request, (), {
  if (Module.qbStop === undefined) {
    const data = require("worker_threads").workerData;
    Module.qbStop = data && data.stop instanceof Int32Array ? data.stop : null;
  }
  return Module.qbStop ? Atomics.load(Module.qbStop, 0) : 0;
});
// clang-format on

int lengthOf(const std::string& text) { return static_cast<int>(text.size()); }

// The walk's steps, on the descriptors Node opens.
class NodeSteps : public BeneathSteps {
 public:
  explicit NodeSteps(NodeFiles::Purpose purpose) : purpose_(static_cast<int>(purpose)) {}

  int open(int at, const std::string& name, bool last) override {
    return qb_node_open_at(at, name.data(), lengthOf(name), last ? 1 : 0, purpose_);
  }
  int readLink(int at, const std::string& name, std::string& text) override {
    char target[4096];
    const int length =
        qb_node_read_link(at, name.data(), lengthOf(name), target, static_cast<int>(sizeof target));
    if (length < 0) return length;
    text.assign(target, static_cast<std::size_t>(length));
    return 0;
  }
  std::uint64_t mountOf(int fd) override {
    const double mount = qb_node_mount_of(fd);
    return mount < 0 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(mount);
  }
  bool systemLinks(int at) override { return qb_node_system_links(at) != 0; }
  void close(int fd) override { qb_node_close(fd); }

 private:
  int purpose_;
};

class NodeFilesBeneath : public NodeFiles {
 public:
  explicit NodeFilesBeneath(int root) : root_(root) {
    rootMount_ = NodeSteps(Purpose::place).mountOf(root_);
  }
  ~NodeFilesBeneath() override { qb_node_close(root_); }
  NodeFilesBeneath(const NodeFilesBeneath&) = delete;
  NodeFilesBeneath& operator=(const NodeFilesBeneath&) = delete;

  // An absolute name of the root, for links spelt as absolute paths that stay below it.
  void alsoNamed(std::string_view path) { names_.add(path); }

  int openBeneath(const std::string& path, Purpose purpose) override {
    NodeSteps steps(purpose);
    const int fd = walkBeneath(steps, root_, rootMount_, names_, path);
    if (fd < 0) return fd;
    // What the walk reached is checked once more on its descriptor: below the root.
    if (qb_node_inside(fd, root_) == 0) {
      qb_node_close(fd);
      return -EXDEV;
    }
    if (purpose == Purpose::place) {
      qb_node_close(fd);
      return 0;
    }
    const int flags = purpose == Purpose::list ? O_RDONLY | O_DIRECTORY : O_WRONLY;
    return qb_node_adopt(fd, flags);
  }

  int openRead(const std::string& path, bool directory) override {
    const int fd = qb_node_open_read(path.data(), lengthOf(path), directory ? 1 : 0);
    return fd < 0 ? fd : qb_node_adopt(fd, directory ? O_RDONLY | O_DIRECTORY : O_RDONLY);
  }

  std::optional<std::pair<dev_t, ino_t>> standardFile(int stream) override {
    double identity[2] = {};
    if (qb_node_standard_file(stream, identity) == 0) return std::nullopt;
    return std::pair{static_cast<dev_t>(identity[0]), static_cast<ino_t>(identity[1])};
  }

  void pause() override { qb_node_pause(1); }
  bool stopRequested() override { return nodeStopRequest() != 0; }

 private:
  int root_;
  std::uint64_t rootMount_ = 0;
  RootNames names_;
};

}  // namespace

int nodeStopRequest() { return qb_node_stop_request(); }

void nodePause(int milliseconds) { qb_node_pause(milliseconds); }

int nodeOwnOutput() { return qb_node_own_output(); }

int nodeWrite(int fd, const char* bytes, int size) { return qb_node_write(fd, bytes, size); }

void nodeClose(int fd) { qb_node_close(fd); }

std::unique_ptr<NodeFiles> nodeFilesAt(const char* root) {
  if (qb_node_proc_available() == 0) return nullptr;
  const std::string name = root;
  const int fd = qb_node_open_root(name.data(), lengthOf(name));
  if (fd < 0) return nullptr;
  char text[2 * 4096];
  const int lengths =
      qb_node_root_names(fd, name == "." ? 1 : 0, text, static_cast<int>(sizeof text));
  if (lengths < 0) {
    qb_node_close(fd);
    return nullptr;
  }
  const auto real = static_cast<std::size_t>(lengths % 65536);
  const auto shell = static_cast<std::size_t>(lengths / 65536);
  auto files = std::make_unique<NodeFilesBeneath>(fd);
  files->alsoNamed(std::string_view(text, real));
  files->alsoNamed(std::string_view(text + real, shell));
  return files;
}

}  // namespace platform
