/*
 * Starts the Windows program under wine for the tests, and can give the test process a wineserver
 * of its own. Runs go through wineOptions, which turns the program and its arguments into a
 * command line for wine that runChild carries out; helper tools go through a shell instead.
 * privateWineServer changes WINEPREFIX for the whole process, so it has to come before the runs
 * that are meant to use the private server.
 */
#include "wine/wine_run.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "process/process_runner.h"

namespace testing_support {

ChildOptions wineOptions(const std::string& input, const std::vector<std::string>& arguments,
                         ChildOutput output, const std::string& outputPath,
                         const std::string& exe) {
  ChildOptions options;
  options.input = input;
  options.output = output;
  options.outputPath = outputPath;
  options.program = "wine";
  // Wine is the program started, so the Windows program comes first among its arguments: {"-n",
  // "5"} becomes wine, exe, -n, 5.
  options.arguments.push_back(exe.empty() ? std::string(QB_WINDOWS_EXE) : exe);
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  return options;
}

WineResult runWine(const std::string& directory, const std::string& input,
                   std::chrono::milliseconds limit, const std::vector<std::string>& arguments,
                   const std::string& output, const std::string& exe) {
  return runChild(directory, wineOptions(input, arguments, ChildOutput::file, output, exe), limit);
}

std::string runWineTool(const std::string& exe, const std::string& arguments) {
  // The shell splits `arguments` into words, while `exe` stays one word. Wine's messages on
  // standard error are dropped, so callers parse the tool's output alone.
  return commandOutput("wine '" + exe + "' " + arguments + " </dev/null 2>/dev/null");
}

namespace {

// The prefix copy and its server, ended and removed with the process.
struct PrivatePrefix {
  std::string path;
  PrivatePrefix() = default;
  PrivatePrefix(const PrivatePrefix&) = delete;
  PrivatePrefix& operator=(const PrivatePrefix&) = delete;
  ~PrivatePrefix() {
    // Empty when the set-up returned before making a copy: no server to end, nothing to remove.
    if (path.empty()) return;
    // This prefix's own server only, and the programs it serves.
    const std::string prefix = "WINEPREFIX='" + path + "' ";
    // -k ends the server and -w waits until it is gone, so it no longer writes to the directory
    // removed next.
    std::system(
        (prefix + "wineserver -k >/dev/null 2>&1; " + prefix + "wineserver -w >/dev/null 2>&1")
            .c_str());
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

const PrivateWine& privateWineServer() {
  static PrivatePrefix copy;
  // Runs once, on the first call; later calls get the same outcome, failures included.
  static const PrivateWine outcome = [] {
    PrivateWine wine;
    wine.skip = privateMounts();
    if (!wine.skip.empty()) return wine;
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix == nullptr || *prefix == '\0') {
      wine.failure = "no WINEPREFIX to copy (scripts/windows.sh makes one)";
      return wine;
    }
    const std::string from = prefix;
    std::error_code error;
    bool registry = false;
    for (const auto& entry : std::filesystem::directory_iterator(from, error)) {
      registry = registry || entry.path().extension() == ".reg";
    }
    // A directory that cannot be read also ends here, as the loop then finds no entries.
    if (!registry) {
      wine.failure = "the registry of " + from +
                     " is not saved to its files yet (scripts/windows.sh saves it)";
      return wine;
    }
    // Set before the copying, so a copy that fails halfway is still removed at exit.
    copy.path = makeTempDirectory();
    // The prefix's files linked (the copy's server writes its registry anew, never in place),
    // its registry copied.
    const std::string made =
        commandOutput("cp -al '" + from + "'/. '" + copy.path + "' && for r in '" + from +
                      "'/*.reg; do cp --remove-destination \"$r\" '" + copy.path +
                      "'/ || exit 1; done && echo copied");
    // The word is echoed only after every cp has succeeded.
    if (made.find("copied") == std::string::npos) {
      wine.failure = "cannot copy " + from + " to " + copy.path + " (on one file system?)";
      return wine;
    }
    ::setenv("WINEPREFIX", copy.path.c_str(), 1);
    if (std::system("wineserver -p </dev/null >/dev/null 2>&1") != 0) {
      wine.failure = "cannot start a wineserver for " + copy.path;
    }
    return wine;
  }();
  return outcome;
}

}  // namespace testing_support
