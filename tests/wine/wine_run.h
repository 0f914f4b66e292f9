#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "process/child_process.h"

namespace testing_support {

// The Windows program (quillborrow.exe) under wine, started from the Linux side as the process
// tests start the Linux program (Child). Wine's environment (WINEPREFIX with a running
// wineserver, WINEDEBUG, a UTF-8 locale) is the test process's own, as scripts/windows.sh
// sets it.

using WineResult = ChildResult;

// How wine starts the program `exe` (the built quillborrow.exe when empty): `input` as its
// standard input (a file), `arguments` after its name, standard output as `output` says (in a
// file of the child's own, or `outputPath`).
ChildOptions wineOptions(const std::string& input, const std::vector<std::string>& arguments = {},
                         ChildOutput output = ChildOutput::file, const std::string& outputPath = {},
                         const std::string& exe = {});

// Runs the program in `directory` with standard input, output and error redirected (files); at
// most `limit`. With `output` named, standard output goes there instead (WineResult::out stays
// empty). `exe` is the program started (the built quillborrow.exe when empty).
WineResult runWine(const std::string& directory, const std::string& input,
                   std::chrono::milliseconds limit = std::chrono::seconds(60),
                   const std::vector<std::string>& arguments = {}, const std::string& output = {},
                   const std::string& exe = {});

// The program started with its standard output on a pipe that the test reads when it waits
// (a pipe left unread holds the program in its next write).
class WineChild : public Child {
 public:
  WineChild(const std::string& directory, const std::string& input)
      : Child(directory, wineOptions(input, {}, ChildOutput::pipe)) {}
};

// Runs a program of the Windows build (a test helper) under wine and returns its standard
// output.
std::string runWineTool(const std::string& exe, const std::string& arguments = {});

// A mount namespace of this test process's own (privateMounts) with a wineserver of its own in
// it: wine's server does every open of the programs it serves, so mounts made here reach them
// only through a server started here. The server's prefix is a copy of the test's WINEPREFIX
// (its files linked, its registry copied), set as WINEPREFIX for the rest of the process, and
// both go when the process ends. `skip` says why the system cannot give it (no root, no mount
// namespaces); `failure` what the set-up left out (a prefix, its registry saved).
struct PrivateWine {
  std::string skip;
  std::string failure;
};
const PrivateWine& privateWineServer();

}  // namespace testing_support
