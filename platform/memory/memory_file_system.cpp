/*
 * Keeps files, directories and devices in a flat map from full path to node, with the root under
 * the empty name. A handle holds a path, not a node, so each transfer looks the node up again and
 * sees what has changed since the opening. Calls that are counted or noted are recorded before the
 * checks, so failed attempts show up too. Failures set by a test are looked for before the tree is
 * consulted.
 */
#include "platform/memory/memory_file_system.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// A name without a slash gives the empty string, which is the root; "kamat/kuka.dat" gives
// "kamat".
std::string parentOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

}  // namespace

MemoryFileSystem::MemoryFileSystem() { nodes_[""].kind = Kind::directory; }

void MemoryFileSystem::addDirectory(std::string_view path) {
  std::string sofar;
  std::size_t start = 0;
  // Makes each level in turn: "a/b" sets "a", then "a/b". The last pass finds no slash, takes the
  // whole path and moves start past the end.
  while (start <= path.size() && !path.empty()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    sofar = std::string(path.substr(0, slash));
    nodes_[sofar].kind = Kind::directory;
    start = slash + 1;
  }
}

void MemoryFileSystem::addFile(std::string_view path, std::string contents) {
  addDirectory(parentOf(path));
  Node& node = nodes_[std::string(path)];
  node = Node{};
  node.data = std::move(contents);
}

void MemoryFileSystem::addDevice(std::string_view path, std::string input) {
  addDirectory(parentOf(path));
  Node& node = nodes_[std::string(path)];
  node = Node{};
  node.kind = Kind::device;
  node.deviceInput = std::move(input);
}

void MemoryFileSystem::remove(std::string_view path) {
  // The slash keeps the match to whole names: removing "kamat" takes "kamat/kuka.dat" along but
  // leaves "kamat2".
  const std::string prefix = std::string(path) + "/";
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    if (it->first == path || it->first.compare(0, prefix.size(), prefix) == 0) {
      it = nodes_.erase(it);
    } else {
      ++it;
    }
  }
}

bool MemoryFileSystem::isFile(std::string_view path) const {
  const auto it = nodes_.find(std::string(path));
  return it != nodes_.end() && it->second.kind == Kind::file;
}

std::string MemoryFileSystem::contents(std::string_view path) const {
  const auto it = nodes_.find(std::string(path));
  return it == nodes_.end() ? std::string() : it->second.data;
}

void MemoryFileSystem::fail(Operation operation, std::string_view path, FileFailure failure,
                            std::size_t afterBytes, std::string_view reason) {
  // The path is copied but the reason stays a view, so its text must outlive the entry, as a
  // string literal does.
  failures_.push_back({operation, std::string(path), failure, afterBytes, reason});
}

// The first match in the order of the fail() calls wins, so an earlier entry for every path hides
// a later one for a single path. The pointer leads into failures_ and holds until that list
// changes.
const MemoryFileSystem::Failure* MemoryFileSystem::failureFor(Operation operation,
                                                              std::string_view path) const {
  for (const Failure& f : failures_) {
    if (f.operation == operation && (f.path.empty() || f.path == path)) return &f;
  }
  return nullptr;
}

// Walks up to the root: for "a/b/c" it checks "a/b", "a" and the empty name. A file or device
// standing where a directory is needed counts as a missing path.
FileFailure MemoryFileSystem::checkParent(std::string_view path) const {
  std::string dir = parentOf(path);
  for (;;) {
    const auto it = nodes_.find(dir);
    if (it == nodes_.end() || it->second.kind != Kind::directory) return FileFailure::pathNotFound;
    if (dir.empty()) return FileFailure::none;
    dir = parentOf(dir);
  }
}

void MemoryFileSystem::lockDirectory(std::string_view directory) {
  // Set first, so that the lock itself is noted. The flag turns the noting on and blocks no
  // operation.
  locked_ = true;
  noteUnderLock("lock", directory);
}

void MemoryFileSystem::noteUnderLock(std::string_view operation, std::string_view path) {
  if (locked_) underLock_.push_back(std::string(operation) + " " + std::string(path));
}

ListResult MemoryFileSystem::list(std::string_view directory, Access) {
  noteUnderLock("list", directory);
  ListResult result;
  if (const Failure* f = failureFor(Operation::list, directory)) {
    result.failure = f->failure;
    result.reason = f->reason;
    return result;
  }
  const auto it = nodes_.find(std::string(directory));
  if (it == nodes_.end()) {
    result.failure = FileFailure::pathNotFound;
    return result;
  }
  if (it->second.kind != Kind::directory) {
    result.failure = FileFailure::pathNotFound;
    return result;
  }
  const std::string prefix = directory.empty() ? std::string() : std::string(directory) + "/";
  for (const auto& [path, node] : nodes_) {
    if (path.empty() || path.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string_view rest = std::string_view(path).substr(prefix.size());
    // Direct children have no further slash: under "a", "a/b" is listed as "b" while "a/b/c" is
    // left out.
    if (rest.empty() || rest.find('/') != std::string_view::npos) continue;
    result.entries.push_back({std::string(rest), node.kind == Kind::directory});
  }
  // Hosts list in no particular order; so does this one (newest name first).
  std::reverse(result.entries.begin(), result.entries.end());
  return result;
}

// Both kinds of opening need an existing entry; create() makes one. The order of the checks
// settles which failure is reported when several apply. Handle numbers only go up, so a closed
// handle is not mistaken for a later one.
OpenResult MemoryFileSystem::open(std::string_view path, bool writable) {
  OpenResult result;
  if (const Failure* f = failureFor(writable ? Operation::openWrite : Operation::openRead, path)) {
    result.failure = f->failure;
    result.reason = f->reason;
    return result;
  }
  if (const FileFailure parent = checkParent(path); parent != FileFailure::none) {
    result.failure = parent;
    return result;
  }
  const auto it = nodes_.find(std::string(path));
  if (it == nodes_.end()) {
    result.failure = FileFailure::notFound;
    return result;
  }
  if (it->second.kind == Kind::directory) {
    result.failure = FileFailure::accessDenied;
    return result;
  }
  if (static_cast<int>(handles_.size()) >= handleLimit_) {
    result.failure = FileFailure::noFreeHandle;
    return result;
  }
  result.handle = nextHandle_++;
  handles_[result.handle] = OpenFile{std::string(path), writable, 0, 0};
  return result;
}

OpenResult MemoryFileSystem::openRead(std::string_view path) { return open(path, false); }

OpenResult MemoryFileSystem::openWrite(std::string_view path) {
  noteUnderLock("openWrite", path);
  return open(path, true);
}

FileStatus MemoryFileSystem::create(std::string_view path) {
  noteUnderLock("create", path);
  ++creates_;
  if (const Failure* f = failureFor(Operation::create, path)) return {f->failure, f->reason};
  if (const FileFailure parent = checkParent(path); parent != FileFailure::none) return parent;
  const auto it = nodes_.find(std::string(path));
  if (it != nodes_.end() && it->second.kind == Kind::directory) return FileFailure::accessDenied;
  nodes_[std::string(path)] = Node{};
  return FileFailure::none;
}

TransferResult MemoryFileSystem::read(FileHandle handle, char* buffer, std::size_t size) {
  ++reads_;
  TransferResult result;
  const auto h = handles_.find(handle);
  if (h == handles_.end() || h->second.writable) {
    result.failure = FileFailure::other;
    return result;
  }
  OpenFile& file = h->second;
  const Failure* f = failureFor(Operation::read, file.path);
  // With a failure set after 10 bytes, reads of 8 from a long file give 8, then 2, and the third
  // fails. Returning here also keeps the subtraction below from wrapping.
  if (f != nullptr && file.moved >= f->afterBytes) {
    result.failure = f->failure;
    result.reason = f->reason;
    return result;
  }
  const auto n = nodes_.find(file.path);
  // A file removed while open reads as if at its end: no bytes and no failure.
  if (n == nodes_.end()) return result;
  Node& node = n->second;
  std::size_t count = 0;
  if (node.kind == Kind::device) {
    count = std::min(size, node.deviceInput.size() - node.deviceInputPos);
    std::memcpy(buffer, node.deviceInput.data() + node.deviceInputPos, count);
    node.deviceInputPos += count;
  } else {
    // The position can lie past the end if the file has shrunk since; count then stays 0 instead
    // of wrapping.
    if (file.position < node.data.size()) count = std::min(size, node.data.size() - file.position);
    if (f != nullptr) count = std::min(count, f->afterBytes - file.moved);
    std::memcpy(buffer, node.data.data() + file.position, count);
    file.position += count;
  }
  file.moved += count;
  result.count = count;
  return result;
}

TransferResult MemoryFileSystem::write(FileHandle handle, const char* bytes, std::size_t size) {
  writeSizes_.push_back(size);
  TransferResult result;
  const auto h = handles_.find(handle);
  if (h == handles_.end() || !h->second.writable) {
    result.failure = FileFailure::other;
    return result;
  }
  OpenFile& file = h->second;
  // What fits is stored even when the whole does not: with 10 bytes left and no failure set, a
  // write of 16 stores 10 and returns that count with noRoom.
  std::size_t count = std::min(size, spaceLeft_);
  const Failure* f = failureFor(Operation::write, file.path);
  // More bytes than the limit may have moved before the failure was set, so the comparison guards
  // the unsigned subtraction.
  if (f != nullptr)
    count = std::min(count, f->afterBytes > file.moved ? f->afterBytes - file.moved : 0);
  Node& node = nodes_[file.path];
  if (node.kind == Kind::device) {
    node.data.append(bytes, count);
  } else {
    // The file grows only when the write passes its end: overwriting the first 4 of 10 bytes keeps
    // the other 6.
    if (node.data.size() < file.position + count) node.data.resize(file.position + count);
    std::memcpy(node.data.data() + file.position, bytes, count);
    file.position += count;
  }
  file.moved += count;
  spaceLeft_ -= count;
  result.count = count;
  if (count < size) {
    result.failure = f != nullptr ? f->failure : FileFailure::noRoom;
    if (f != nullptr) result.reason = f->reason;
  }
  return result;
}

FileStatus MemoryFileSystem::truncate(FileHandle handle) {
  ++truncates_;
  const auto h = handles_.find(handle);
  if (h == handles_.end() || !h->second.writable) return FileFailure::other;
  if (const Failure* f = failureFor(Operation::truncate, h->second.path)) {
    return {f->failure, f->reason};
  }
  Node& node = nodes_[h->second.path];
  // Empties the file whatever the handle's position, which stays as it was. A device keeps its
  // record of writes.
  if (node.kind == Kind::file) node.data.clear();
  return FileFailure::none;
}

FileStatus MemoryFileSystem::flush(FileHandle handle) {
  // Counts the write() calls so far, refused ones included.
  flushes_.push_back(writes());
  const auto h = handles_.find(handle);
  if (h == handles_.end()) return FileFailure::other;
  if (const Failure* f = failureFor(Operation::flush, h->second.path)) {
    return {f->failure, f->reason};
  }
  return FileFailure::none;
}

void MemoryFileSystem::close(FileHandle handle) { handles_.erase(handle); }

bool MemoryFileSystem::isCharacterDevice(FileHandle handle) {
  const auto h = handles_.find(handle);
  if (h == handles_.end()) return false;
  const auto n = nodes_.find(h->second.path);
  return n != nodes_.end() && n->second.kind == Kind::device;
}

}  // namespace platform
