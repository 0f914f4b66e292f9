#include "wine/wine_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "process/process_runner.h"

namespace testing_support {

namespace {

// In a forked child: the program's standard streams, then wine.
[[noreturn]] void startWine(const std::string& directory, const std::string& inPath,
                            const std::string& errPath, int outFd,
                            const std::vector<std::string>& arguments = {},
                            const std::string& exe = QB_WINDOWS_EXE) {
  if (::chdir(directory.c_str()) != 0) ::_exit(120);
  const int in = ::open(inPath.c_str(), O_RDONLY);
  const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (in < 0 || err < 0) ::_exit(121);
  ::dup2(in, 0);
  ::dup2(outFd, 1);
  ::dup2(err, 2);
  ::close(in);
  ::close(err);
  ::close(outFd);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(s, SIG_DFL);
  std::vector<char*> argv = {const_cast<char*>("wine"), const_cast<char*>(exe.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execvp("wine", argv.data());
  ::_exit(127);
}

int exitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Waits for `pid` at most `limit`, killing it past that; the status, or -1 when killed.
int waitFor(pid_t pid, std::chrono::milliseconds limit, bool& timedOut) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return exitCodeOf(status);
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      timedOut = true;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

WineResult runWine(const std::string& directory, const std::string& input,
                   std::chrono::milliseconds limit, const std::vector<std::string>& arguments,
                   const std::string& output, const std::string& exe) {
  const std::string scratch = makeTempDirectory();
  writeFile(scratch + "/in", input);
  const std::string outPath = output.empty() ? scratch + "/out" : output;
  const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0) throw std::runtime_error("output file");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    startWine(directory, scratch + "/in", scratch + "/err", out, arguments,
              exe.empty() ? std::string(QB_WINDOWS_EXE) : exe);
  }
  ::close(out);
  WineResult result;
  result.exitCode = waitFor(pid, limit, result.timedOut);
  result.out = readFile(scratch + "/out");
  result.err = readFile(scratch + "/err");
  std::filesystem::remove_all(scratch);
  return result;
}

WineChild::WineChild(const std::string& directory, const std::string& input)
    : scratch_(makeTempDirectory()) {
  writeFile(scratch_ + "/in", input);
  int pipeFds[2] = {-1, -1};
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    ::close(pipeFds[0]);
    startWine(directory, scratch_ + "/in", scratch_ + "/err", pipeFds[1]);
  }
  ::close(pipeFds[1]);
  outFd_ = pipeFds[0];
}

WineChild::~WineChild() {
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  closeOutput();
  std::error_code ignored;
  std::filesystem::remove_all(scratch_, ignored);
}

void WineChild::closeOutput() {
  if (outFd_ >= 0) ::close(outFd_);
  outFd_ = -1;
}

WineResult WineChild::wait(std::chrono::milliseconds limit) {
  WineResult result;
  if (outFd_ >= 0) {
    // Drained while waiting, so that a program still writing can end.
    ::fcntl(outFd_, F_SETFL, ::fcntl(outFd_, F_GETFL) | O_NONBLOCK);
  }
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    if (outFd_ >= 0) {
      char buffer[65536];
      ssize_t n = 0;
      while ((n = ::read(outFd_, buffer, sizeof buffer)) > 0) {
        result.out.append(buffer, static_cast<std::size_t>(n));
      }
    }
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      result.exitCode = exitCodeOf(status);
      break;
    }
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      result.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reaped_ = true;
  result.err = readFile(scratch_ + "/err");
  return result;
}

std::string runWineTool(const std::string& exe, const std::string& arguments) {
  std::string output;
  const std::string command = "wine '" + exe + "' " + arguments + " </dev/null 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

}  // namespace testing_support
