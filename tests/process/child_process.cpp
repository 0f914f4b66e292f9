/*
 * Starts programs as child processes with files, a pipe or a pseudo-terminal for their streams,
 * and gathers how they ended into a ChildResult. Child and PtyChild start the program in their
 * constructors, so the limit given to wait counts from construction. Both wait through reap, which
 * keeps draining output while it polls, then set reaped_ so that the destructor no longer signals
 * the pid. The remaining helpers poll for conditions, read /proc, split list files and match a
 * line against those lists.
 */
#include "process/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "process/process_runner.h"

namespace testing_support {

namespace fs = std::filesystem;

// path_ is taken from scratch_, so scratch_ has to be declared before it. Each run gets its own
// copy of the lists and can change them without touching the source tree.
RunDirectory::RunDirectory() : scratch_("quillborrow-test"), path_(scratch_.path().string()) {
  fs::copy(fs::path(QB_SOURCE_DIR) / "kamat", fs::path(path_) / "kamat",
           fs::copy_options::recursive);
}

namespace {

// This process's resident memory now (VmRSS), in kilobytes.
long residentKilobytes() {
  const std::string status = readFile("/proc/self/status");
  // The number starts 6 characters on, after "VmRSS:"; strtol skips the blanks and stops at the
  // unit, so "VmRSS:   5120 kB" gives 5120. Without such a line the result is 0.
  const std::size_t at = status.find("VmRSS:");
  return at == std::string::npos ? 0 : std::strtol(status.c_str() + at + 6, nullptr, 10);
}

// The argument vector of `words` (the program's words: programWords), then `arguments` (both
// kept by the caller).
std::vector<char*> argumentVector(const std::vector<std::string>& words,
                                  const std::vector<std::string>& arguments) {
  // The pointers lead into the callers' strings, which must stay alive and unchanged until the
  // exec. The extra place is for the null pointer that ends an argv.
  std::vector<char*> argv;
  argv.reserve(words.size() + arguments.size() + 1);
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

Child::Child(const std::string& directory, const ChildOptions& options)
    : output_(options.output), outputPath_(options.outputPath) {
  // The input is a file written before the fork, so nobody has to feed the child while it runs,
  // and it meets end of file after the last byte.
  writeFile(scratch_ + "/in", options.input);
  const std::string inPath = scratch_ + "/in";
  const std::string outPath = options.outputPath.empty() ? scratch_ + "/out" : options.outputPath;
  const std::string errPath = scratch_ + "/err";
  int pipeFds[2] = {-1, -1};
  if (output_ == ChildOutput::pipe && ::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
  // Built before the fork: in a process with several threads, an allocation in the child could
  // wait forever for a lock that another thread held.
  const std::vector<std::string> words =
      programWords(options.program.empty() ? QB_BINARY : options.program);
  const std::vector<char*> argv = argumentVector(words, options.arguments);

  // On Linux a child's peak can include memory it had from the fork before its exec, so this
  // process's size is kept to judge that peak by.
  parentKilobytes_ = residentKilobytes();
  started_ = std::chrono::steady_clock::now();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // In the child: only plain system calls from here on.
    if (::chdir(directory.c_str()) != 0) ::_exit(120);
    const int in = ::open(inPath.c_str(), O_RDONLY);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    // The codes 120 to 122 tell which step before the exec failed, and 127 that the exec did.
    // _exit leaves the stdio buffers and exit handlers copied from the test alone.
    if (in < 0 || err < 0) ::_exit(121);
    ::dup2(in, 0);
    ::dup2(err, 2);
    if (output_ == ChildOutput::file) {
      // Opened after the chdir, so a relative outputPath is resolved below `directory`.
      const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (out < 0) ::_exit(122);
      ::dup2(out, 1);
      ::close(out);
    } else if (output_ == ChildOutput::pipe) {
      ::dup2(pipeFds[1], 1);
      ::close(pipeFds[0]);
      ::close(pipeFds[1]);
    } else {
      ::close(1);
    }
    ::close(in);
    ::close(err);
    // Default dispositions and no blocked signals, whatever the test runner had.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Ignored signals and the signal mask outlast an exec, so both must be reset here.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) ::signal(s, SIG_DFL);
    // Last before the exec, when directory and streams are in place: what it sets, such as the
    // filter from startAs, then holds for the program too.
    if (options.setup) options.setup();
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  // The parent must give up its write end, or reading would never meet end of file after the child
  // is gone.
  if (output_ == ChildOutput::pipe) {
    ::close(pipeFds[1]);
    outFd_ = pipeFds[0];
  }
}

Child::~Child() {
  // Once reaped, the pid may belong to another process, so it must not be signalled. Otherwise the
  // kill makes sure that the waitpid ends.
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  closeOutput();
}

void Child::closeOutput() {
  if (outFd_ >= 0) ::close(outFd_);
  // The -1 makes a second call harmless and tells the readers that no output is left.
  outFd_ = -1;
}

// A child already reaped counts as success, and nothing is sent.
bool Child::signal(int number) const { return reaped_ || ::kill(pid_, number) == 0; }

// Appends to `into`, which may end up with more than the first line; what is read here is missing
// from the output that wait returns later.
bool Child::readFirstLine(std::string& into, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (into.find('\n') == std::string::npos) {
    if (outFd_ < 0 || std::chrono::steady_clock::now() >= until) return false;
    pollfd ready{outFd_, POLLIN, 0};
    // A short poll that finds nothing goes round again, so the limit is checked about every 10 ms.
    if (::poll(&ready, 1, 10) != 1) continue;
    char chunk[4096];
    const ssize_t n = ::read(outFd_, chunk, sizeof chunk);
    if (n == 0) return false;
    if (n > 0) into.append(chunk, static_cast<std::size_t>(n));
  }
  return true;
}

// Takes what is waiting without blocking. True means that more may come, false that the pipe is
// closed, at its end or failing.
bool Child::readOutput(std::string& into) {
  if (outFd_ < 0) return false;
  for (;;) {
    pollfd ready{outFd_, POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0) return true;
    char buffer[65536];
    const ssize_t n = ::read(outFd_, buffer, sizeof buffer);
    if (n <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(n));
  }
}

namespace {

// Waits for `pid` (polling, so that the caller can keep a pipe or terminal drained), at most
// until `deadline`; past it the child is killed.
template <typename Drain>
void reap(pid_t pid, std::chrono::steady_clock::time_point deadline, ChildResult& result,
          Drain drain) {
  int status = 0;
  rusage usage{};
  for (;;) {
    // Drained before each check: a child blocked on a full pipe or terminal would never exit.
    drain();
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Picks up what the child wrote between the last drain and its end.
  drain();
  result.exited = WIFEXITED(status);
  // A signal is reported as a shell does it: SIGKILL, number 9, gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.coreDumped = WIFSIGNALED(status) && WCOREDUMP(status);
  result.peakKilobytes = usage.ru_maxrss;
}

}  // namespace

ChildResult Child::wait(std::chrono::milliseconds limit) {
  ChildResult result;
  reap(pid_, started_ + limit, result, [&] {
    if (outFd_ >= 0 && !readOutput(result.out)) closeOutput();
  });
  reaped_ = true;
  result.parentKilobytes = parentKilobytes_;
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  // With an outputPath of the caller's, result.out stays empty and the caller reads that file.
  if (output_ == ChildOutput::file && outputPath_.empty()) result.out = readFile(scratch_ + "/out");
  result.err = readFile(scratch_ + "/err");
  return result;
}

PtyChild::PtyChild(const std::string& directory, int rows, int columns, const PtyOptions& options) {
  const std::vector<std::string> words = programWords(QB_BINARY);
  const std::vector<char*> argv = argumentVector(words, options.arguments);
  const std::string errPath = scratch_ + "/err";
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  int slave = -1;
  char name[256] = {};
  if (::openpty(&master_, &slave, name, nullptr, &size) != 0) throw std::runtime_error("openpty");
  slaveName_ = name;
  // Read before the fork, so these are the settings before the program could change them.
  sttyBefore_ = stty();
  started_ = std::chrono::steady_clock::now();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  // setsid has to come before TIOCSCTTY, since only a session leader without a terminal can take
  // one. The terminal's own signals, such as that of Ctrl-C, then go to the child's side and not
  // to the test.
  if (pid_ == 0) {
    ::close(master_);
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    if (::chdir(directory.c_str()) != 0) ::_exit(120);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (err < 0) ::_exit(121);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(err, 2);
    ::close(slave);
    ::close(err);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(s, SIG_DFL);
    ::setenv("TERM", "xterm-256color", 1);
    // Applied after TERM is set, so an entry can override it: "TERM=dumb" replaces the value, and
    // plain "TERM" removes the variable.
    for (const std::string& variable : options.environment) {
      const std::size_t equals = variable.find('=');
      if (equals == std::string::npos) {
        ::unsetenv(variable.c_str());
      } else {
        ::setenv(variable.substr(0, equals).c_str(), variable.c_str() + equals + 1, 1);
      }
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(slave);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyChild::~PtyChild() {
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
}

void PtyChild::type(const std::string& keys) const {
  [[maybe_unused]] const ssize_t n = ::write(master_, keys.data(), keys.size());
}

// Searches all that is kept of the screen, so text shown before this call matches at once.
bool PtyChild::waitForScreen(const std::string& text, std::chrono::milliseconds limit) {
  return waitUntil(
      [&] {
        drain();
        return screen_.find(text) != std::string::npos;
      },
      limit);
}

void PtyChild::drain() {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    // The master does not block, so a negative result can simply mean that nothing is waiting.
    if (n <= 0) return;
    // Only the recent part is kept.
    screen_.append(buffer, static_cast<std::size_t>(n));
    // Past 1 MiB the last 512 KiB stay: of 1,048,600 bytes the first 524,312 go.
    if (screen_.size() > (1u << 20)) screen_.erase(0, screen_.size() - (1u << 19));
  }
}

std::string PtyChild::stty() const {
  // stty acts on its standard input, hence the redirection from the terminal's name. The name
  // stays usable after the child's end while master_ is open.
  const std::string command = "stty -g < '" + slaveName_ + "'";
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    ::pclose(pipe);
  }
  return text;
}

ChildResult PtyChild::wait(std::chrono::milliseconds limit) {
  ChildResult result;
  // The output goes to screen_, and result.out stays empty.
  reap(pid_, started_ + limit, result, [this] { drain(); });
  reaped_ = true;
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  result.err = readFile(scratch_ + "/err");
  return result;
}

ChildResult runChild(const std::string& directory, const ChildOptions& options,
                     std::chrono::milliseconds limit) {
  Child child(directory, options);
  return child.wait(limit);
}

bool waitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The predicate is tried before the clock, so even a limit of zero gives it one try.
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

char processState(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  // The command's name is in parentheses and may hold anything: the state follows the last.
  const std::size_t name = stat.rfind(')');
  // In "7 (my) x) S 1" the last parenthesis is at 8 and the state, S, at 10.
  return name != std::string::npos && name + 2 < stat.size() ? stat[name + 2] : '\0';
}

// "a\r\nb" gives "a" and "b" with `whole` false; "a\r\n" gives "a" with `whole` true. Empty text
// gives no lines and is whole; a lone "\n" ends no line.
std::vector<std::string> splitLines(const std::string& text, bool& whole) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  whole = start == text.size();
  if (!whole) lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string> listEntries(const std::string& list) {
  bool whole = false;
  std::vector<std::string> entries =
      splitLines(readFile(std::string(QB_SOURCE_DIR) + "/kamat/" + list + ".dat"), whole);
  return entries;
}

void writeLists(const std::string& directory, const std::string (&words)[5]) {
  fs::create_directories(directory);
  // `words` has five entries, so kListFiles must not name more than five files.
  for (std::size_t i = 0; i < std::size(kListFiles); ++i) {
    writeFile(directory + "/" + kListFiles[i], words[i] + "\r\n");
  }
}

const SentenceChecker& sentences() {
  static const SentenceChecker checker;
  return checker;
}

std::string privateMounts() {
  // Tried once per process, and the answer is kept: empty if mounts can be made, else the reason.
  // The new namespace holds for the calling thread and for what it starts afterwards.
  static const std::string refusal = [] {
    if (::geteuid() != 0) return std::string("mounting needs root");
    if (::unshare(CLONE_NEWNS) != 0)
      return "no mount namespace: " + std::string(std::strerror(errno));
    // A new namespace can still pass mounts on to the one it was copied from; making the whole
    // tree private stops that.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return "mounts cannot be made private: " + std::string(std::strerror(errno));
    }
    return std::string();
  }();
  return refusal;
}

std::uintmax_t fileSize(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // 0 stands for an empty file and for one whose size cannot be read.
  return error ? 0 : size;
}

SentenceChecker::SentenceChecker() {
  // The order is that of the parts in a sentence: matches goes through lists_ by index.
  for (const char* list : {"kuka", "tekee", "kohde", "milloin", "missa"}) {
    lists_.push_back(listEntries(list));
  }
}

// Tries each entry of this list at `pos` and the later lists on the rest. If the rest fails, the
// next entry gets its turn, so an entry that begins another one does not hide it.
bool SentenceChecker::matches(const std::string& line, std::size_t pos, std::size_t list) const {
  for (const std::string& entry : lists_[list]) {
    if (line.compare(pos, entry.size(), entry) != 0) continue;
    const std::size_t after = pos + entry.size();
    if (list + 1 == lists_.size()) {
      if (after == line.size()) return true;
      continue;
    }
    // The space at `after` keeps after + 1 within the line's size, as compare requires of its
    // position.
    if (after < line.size() && line[after] == ' ' && matches(line, after + 1, list + 1)) {
      return true;
    }
  }
  return false;
}

bool SentenceChecker::isSentence(const std::string& line) const { return matches(line, 0, 0); }

TerminalRun runAtTerminal(const std::string& directory, int rows, int columns,
                          const PtyOptions& options, const std::vector<Typing>& typing,
                          std::chrono::milliseconds limit) {
  PtyChild child(directory, rows, columns, options);
  TerminalRun run;
  run.sttyBefore = child.sttyBefore();
  bool typedAll = true;
  for (const Typing& step : typing) {
    if (!child.waitForScreen(step.shown, std::chrono::seconds(30))) {
      ADD_FAILURE() << "never shown: " << testing::PrintToString(step.shown);
      typedAll = false;
      break;
    }
    child.type(step.typed);
  }
  // The limit counts from the child's start. After a text that was never shown, the 30 seconds of
  // waiting have already used up this one second, so a child still running is killed at once.
  run.result = child.wait(typedAll ? limit : std::chrono::seconds(1));
  // Taken after the wait, whose last drain completes the screen; stty then shows the settings the
  // program left behind.
  run.terminal = child.screenBytes();
  run.stty = child.stty();
  return run;
}

}  // namespace testing_support
