#include "process/boundary_programs.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>

#include "support/openat2.h"

namespace testing_support {

namespace {

// Makes openat2 fail with ENOSYS for this process and what it runs, as on a kernel without it.
bool withoutOpenat2() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

std::string nodeProgram() {
  const char* named = std::getenv("QB_NODE_PROGRAM");
  return named == nullptr ? std::string() : std::string(named);
}

}  // namespace

bool nodeNamed() {
  const std::string program = nodeProgram();
  if (program.empty()) return false;
  // Named, it must be there: its tests would otherwise go without a word.
  if (::access(program.c_str(), R_OK) != 0) {
    std::fprintf(stderr,
                 "QB_NODE_PROGRAM names %s, which is not there (scripts/web.sh builds it)\n",
                 program.c_str());
    std::exit(2);
  }
  return true;
}

std::vector<Tried> triedPrograms() {
  std::vector<Tried> tried{Tried::kernelLookup, Tried::walked};
  if (nodeNamed()) tried.push_back(Tried::node);
  return tried;
}

std::vector<Tried> nativeAndNode() {
  std::vector<Tried> tried{Tried::kernelLookup};
  if (nodeNamed()) tried.push_back(Tried::node);
  return tried;
}

std::string triedSuffix(Tried tried) {
  switch (tried) {
    case Tried::kernelLookup:
      return "";
    case Tried::walked:
      return "WithoutOpenat2";
    case Tried::node:
      return "UnderNode";
  }
  return "";
}

void PrintTo(Tried tried, std::ostream* os) {
  *os << (tried == Tried::kernelLookup ? "the kernel's lookup" : triedSuffix(tried));
}

std::string triedNote(Tried tried) {
  switch (tried) {
    case Tried::kernelLookup:
      return openat2Missing() ? " (walked: openat2 is missing here)" : "";
    case Tried::walked:
      return " (walked)";
    case Tried::node:
      return " (under Node)";
  }
  return "";
}

void startAs(Tried tried, ChildOptions& options) {
  // Where the system has no openat2 the program walks the names with the kernel's lookup
  // asked for too, and no filter is needed to take it away.
  if (tried == Tried::walked && !openat2Missing()) {
    auto before = options.setup;
    options.setup = [before] {
      if (before) before();
      if (!withoutOpenat2()) ::_exit(kNoSeccomp);
    };
  }
  if (tried == Tried::node) {
    options.program = "node";
    options.arguments.insert(options.arguments.begin(), nodeProgram());
  }
}

std::string executableOf(Tried tried) {
  std::error_code error;
  if (tried != Tried::node) return QB_BINARY;
  // The node on the PATH, as the child finds it.
  const char* path = std::getenv("PATH");
  std::string dirs = path == nullptr ? "" : path;
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::filesystem::path candidate =
        std::filesystem::path(dirs.substr(start, end - start)) / "node";
    if (::access(candidate.c_str(), X_OK) == 0) {
      return std::filesystem::canonical(candidate, error).string();
    }
    start = end + 1;
  }
  return {};
}

}  // namespace testing_support
