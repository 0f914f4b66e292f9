/*
 * Starts programs for the tests through the shell and hands back what they wrote. The words of an
 * optional emulator are split once from QB_EMULATOR and put before the program by programWords,
 * and runsProgram counts the same words to find the program in a process's command line. A full
 * run passes its input and output through files in a scratch directory.
 */
#include "process/process_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

// A cross build's emulator and its arguments, separated by blanks.
#ifndef QB_EMULATOR
#define QB_EMULATOR ""
#endif

namespace testing_support {

namespace {

// Makes one shell word of the text. A single quote can't stand inside single quotes, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

const std::vector<std::string>& emulatorWords() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> split;
    const std::string list = QB_EMULATOR;
    std::size_t from = 0;
    while (from < list.size()) {
      // A missing blank gives npos, which min turns into the list's end. For "a  b" the ends are
      // 1, 2 and 4; the second equals from, so the double blank adds no empty word.
      const std::size_t end = std::min(list.find(' ', from), list.size());
      if (end > from) split.push_back(list.substr(from, end - from));
      from = end + 1;
    }
    return split;
  }();
  return words;
}

}  // namespace

std::vector<std::string> programWords(const std::string& program) {
  std::vector<std::string> words = emulatorWords();
  words.push_back(program);
  return words;
}

std::string programCommand(const std::string& program) {
  std::string command;
  for (const std::string& word : programWords(program)) {
    if (!command.empty()) command += ' ';
    command += quoted(word);
  }
  return command;
}

bool emulated() { return !emulatorWords().empty(); }

bool runsProgram(pid_t pid, const std::string& program) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::error_code error;
  if (!emulated()) {
    const std::filesystem::path image = std::filesystem::read_symlink(proc + "/exe", error);
    // The exe link names the real file, so links in program are resolved before comparing.
    return !error && image == std::filesystem::canonical(program, error) && !error;
  }
  // The emulator's command line: its own words, then the program's.
  const std::string cmdline = readFile(proc + "/cmdline");
  std::vector<std::string> words;
  std::size_t from = 0;
  while (from < cmdline.size()) {
    const std::size_t end = std::min(cmdline.find('\0', from), cmdline.size());
    // Empty arguments are kept, since dropping one would shift the index at which the program is
    // expected.
    words.emplace_back(cmdline, from, end - from);
    from = end + 1;
  }
  const std::size_t at = emulatorWords().size();
  return words.size() > at && words[at] == program;
}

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
  const std::string command = "cd '" + directory + "' && " + environment + " " +
                              programCommand(QB_BINARY) + " < '" + scratch + "/in' > '" + scratch +
                              "/out' 2> '" + scratch + "/err'";
  const int status = std::system(command.c_str());
  ProcessResult result;
  result.out = readFile(scratch + "/out");
  result.err = readFile(scratch + "/err");
  // The shell reports a program killed by a signal as 128 plus its number. If the shell itself
  // ends by the signal, the same sum is made here, so SIGTERM (15) gives 143 both ways.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace testing_support
