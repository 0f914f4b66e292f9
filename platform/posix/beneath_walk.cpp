#include "platform/posix/beneath_walk.h"

#include <cerrno>
#include <deque>
#include <utility>

#include "platform/posix/path_components.h"

namespace platform {

void RootNames::add(std::string_view path) {
  if (path.empty() || path.front() != '/') return;
  std::vector<std::string> kept;
  for (std::string& part : pathComponents(path)) {
    if (part == "..") return;
    if (part != ".") kept.push_back(std::move(part));
  }
  for (const auto& known : names_) {
    if (known == kept) return;
  }
  names_.push_back(std::move(kept));
}

bool RootNames::below(std::string_view target, std::string& rest) const {
  std::vector<std::string> parts;
  for (std::string& part : pathComponents(target)) {
    if (part != ".") parts.push_back(std::move(part));
  }
  for (const auto& root : names_) {
    if (parts.size() < root.size()) continue;
    bool inside = true;
    for (std::size_t i = 0; inside && i < root.size(); ++i) inside = parts[i] == root[i];
    if (!inside) continue;
    rest.clear();
    for (std::size_t i = root.size(); i < parts.size(); ++i) {
      if (!rest.empty()) rest.push_back('/');
      rest += parts[i];
    }
    if (rest.empty()) rest.push_back('.');
    return true;
  }
  return false;
}

namespace {

// The directories entered below the root, closed when they are left.
class Entered {
 public:
  explicit Entered(BeneathSteps& steps) : steps_(steps) {}
  ~Entered() { clear(); }
  Entered(const Entered&) = delete;
  Entered& operator=(const Entered&) = delete;

  bool empty() const { return fds_.empty(); }
  int last() const { return fds_.back(); }
  void push(int fd) { fds_.push_back(fd); }
  void pop() {
    steps_.close(fds_.back());
    fds_.pop_back();
  }
  void clear() {
    while (!fds_.empty()) pop();
  }

 private:
  BeneathSteps& steps_;
  std::vector<int> fds_;
};

}  // namespace

int walkBeneath(BeneathSteps& steps, int root, std::uint64_t rootMount, const RootNames& names,
                const std::string& path) {
  Entered entered(steps);
  std::deque<std::string> pending = pathComponents(path);
  int links = 0;
  while (!pending.empty()) {
    std::string name = std::move(pending.front());
    pending.pop_front();
    const bool last = pending.empty();
    if (name == ".") {
      if (!last) continue;  // the directory reached is what is opened
    } else if (name == "..") {
      if (entered.empty()) return -EXDEV;
      entered.pop();
      if (!last) continue;
      name = ".";
    }
    const int at = entered.empty() ? root : entered.last();
    const int fd = steps.open(at, name, last);
    if (fd >= 0) {
      // Every place reached lies on the root's own mount.
      if (steps.mountOf(fd) != rootMount) {
        steps.close(fd);
        return -kCrossesMount;
      }
      if (last) return fd;
      entered.push(fd);
      continue;
    }
    // A link shows as "too many links" (the last name) or "not a directory" (one on the way).
    if (fd != -ELOOP && fd != -ENOTDIR) return fd;
    std::string text;
    if (steps.readLink(at, name, text) < 0) return fd;  // not a link after all
    if (++links > kMaxLinks) return -ELOOP;
    // The links of the system's own lead to open files anywhere, whatever their text says.
    if (steps.systemLinks(at)) return -EXDEV;
    if (text.empty()) return -ENOENT;
    if (text.front() == '/') {
      std::string rest;
      if (!names.below(text, rest)) return -EXDEV;
      entered.clear();
      text = std::move(rest);
    }
    std::deque<std::string> more = pathComponents(text);
    pending.insert(pending.begin(), more.begin(), more.end());
  }
  return -ENOENT;  // an empty path names nothing
}

}  // namespace platform
