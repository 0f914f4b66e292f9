#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "process/child_process.h"

namespace testing_support {

// The programs the host boundary is tried on: the native program with the kernel's lookup of
// names below the start-up directory, the native program without it (openat2 taken away: the
// program walks the names itself), and the web build under Node, where QB_NODE_PROGRAM names
// its quillborrow.js (scripts/web.sh test does; the tests of the Node build are then the ones
// named after it).
enum class Tried { kernelLookup, walked, node };

// The programs to try: both native ones, and Node's where it is named (a name that names no
// file fails the NodeBuild test).
std::vector<Tried> triedPrograms();
// The native program and, where it is named, Node's (for what does not depend on the lookup).
std::vector<Tried> nativeAndNode();
// Whether QB_NODE_PROGRAM names the Node build.
bool nodeNamed();

// A test name's suffix for the program: "", "WithoutOpenat2", "UnderNode".
std::string triedSuffix(Tried tried);
void PrintTo(Tried tried, std::ostream* os);
// How a run of the program is named in the tests' notes (" (walked)"; the kernel's lookup where
// the system has no openat2 says so).
std::string triedNote(Tried tried);

// `options` made to start the program `tried` ( `arguments` after its own).
void startAs(Tried tried, ChildOptions& options);

// The exit code of a run that could not take openat2 away (no seccomp filters here).
inline constexpr int kNoSeccomp = 123;

// The executable of the program's process (to tell it from the test's fork).
std::string executableOf(Tried tried);

}  // namespace testing_support
