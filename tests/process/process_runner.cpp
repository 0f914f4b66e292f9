#include "process/process_runner.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

std::string withoutLineEnds(const std::string& text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') kept.push_back(c);
  }
  return kept;
}

std::string echoedSentences(const std::string& out) {
  const std::size_t start = out.find(kGenerating);
  if (start == std::string::npos) return {};
  std::string echo = out.substr(start + kGenerating.size());
  const std::size_t failure = echo.find("\r\n" + kFailureMessage);
  if (failure != std::string::npos) echo.resize(failure);
  return withoutLineEnds(echo);
}

std::string commandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

ProcessResult runProgram(const std::string& directory, const std::string& input,
                         const std::string& environment) {
  const ScratchDirectory streams;
  const std::string scratch = streams.path().string();
  writeFile(scratch + "/in", input);
  const std::string command = "cd '" + directory + "' && " + environment + " '" QB_BINARY "' < '" +
                              scratch + "/in' > '" + scratch + "/out' 2> '" + scratch + "/err'";
  const int status = std::system(command.c_str());
  ProcessResult result;
  result.out = readFile(scratch + "/out");
  result.err = readFile(scratch + "/err");
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace testing_support
