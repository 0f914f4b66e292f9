/*
 * Builds the wine command lines for the tests: runWine passes what wineOptions fills in to
 * runChild, while runWineTool composes a shell command.
 */
#include "wine/wine_run.h"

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
  // Wine takes the program to start as its first argument, so this precedes the caller's: {"-n",
  // "5"} gives wine <exe> -n 5.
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
  // Only `exe` is quoted, so the shell splits `arguments` into separate words; standard error is
  // dropped to keep messages out of the result.
  return commandOutput("wine '" + exe + "' " + arguments + " </dev/null 2>/dev/null");
}

}  // namespace testing_support
