/*
 * Drives a bash shell inside a tmux server of its own, so that tests can type at a program and
 * look at the screen it draws. Commands go to tmux through commandOutput, and the waiting methods
 * capture the pane repeatedly until a condition holds or time runs out. run frames a command with
 * two stty dumps and a status line; waitForExit comes next, before the second dump is read.
 */
#include "process/tmux_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "process/process_runner.h"

namespace testing_support {

namespace {

std::string quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Trailing blanks go, so the prompt "qb$ " compares equal to "qb$". Empty rows stay, which keeps
// the index equal to the screen row.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

std::string TmuxSession::unavailableReason() {
  if (std::system("tmux -V > /dev/null 2>&1") != 0) return "tmux is not installed";
  if (std::system("bash --version > /dev/null 2>&1") != 0) return "bash is not installed";
  return {};
}

TmuxSession::TmuxSession(int columns, int rows)
    : scratch_("quillborrow-test"), socket_(directory_ + "/tmux.sock") {
  // The directory is quoted for the shell that tmux starts, then the whole command again for the
  // shell that runs tmux. exec leaves bash as the pane's own process, which signalProgram relies
  // on when it looks for that process's children.
  tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
       " " + quote("cd " + quote(directory_) + " && exec env PS1='qb$ ' bash --norc --noprofile"));
  tmux("set-option -s escape-time 10");
  waitForText("qb$");
}

TmuxSession::~TmuxSession() { tmux("kill-server"); }

std::string TmuxSession::tmux(const std::string& arguments) const {
  return commandOutput("tmux -S " + quote(socket_) + " " + arguments + " 2>/dev/null");
}

// clear removes the status of an earlier run, which rowWith would find first as it searches from
// the top. $? is the command's own status because echo follows it directly.
void TmuxSession::run(const std::string& command) {
  // Typed as "[exi""t" so that the command line itself never reads as the status.
  type("clear; stty -a > stty.before; " + command +
       "; echo \"[exi\"\"t $?]\"; stty -a > stty.after");
  keys({"Enter"});
}

// Names reach the shell unquoted, so a backslash in one must be doubled. type quotes its text and
// sends it literally: "Enter" is a key here and five letters there.
void TmuxSession::keys(const std::vector<std::string>& names) {
  std::string arguments = "send-keys";
  for (const std::string& name : names) arguments += " " + name;
  tmux(arguments);
}

void TmuxSession::type(const std::string& text) { tmux("send-keys -l " + quote(text)); }

void TmuxSession::resize(int columns, int rows) {
  tmux("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

void TmuxSession::signalProgram(int signal) {
  // The program is the shell's child.
  const std::string shell = tmux("display-message -p '#{pane_pid}'");
  const std::string children =
      readFile("/proc/" + std::to_string(std::atoi(shell.c_str())) + "/task/" +
               std::to_string(std::atoi(shell.c_str())) + "/children");
  const int pid = std::atoi(children.c_str());
  // atoi gives 0 when no child is listed, and kill with pid 0 would signal the test's own process
  // group.
  if (pid > 0) ::kill(pid, signal);
}

std::vector<std::string> TmuxSession::screen(bool colours) {
  return splitLines(tmux(colours ? "capture-pane -p -e" : "capture-pane -p"));
}

std::vector<std::string> TmuxSession::history() {
  const std::string size = tmux("display-message -p '#{history_size}'");
  if (std::atoi(size.c_str()) <= 0) return {};
  // Line -1 is the row just above the visible screen, so the range ends before it.
  return splitLines(tmux("capture-pane -p -S - -E -1"));
}

bool TmuxSession::waitFor(const std::function<bool(const std::vector<std::string>&)>& ready,
                          int timeoutMs, bool colours) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (ready(screen(colours))) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    pause(20);
  }
}

bool TmuxSession::waitForText(const std::string& text, int timeoutMs) {
  return waitFor([&](const std::vector<std::string>& rows) { return rowWith(rows, text) >= 0; },
                 timeoutMs);
}

int TmuxSession::waitForExit(int timeoutMs) {
  int code = -1;
  waitFor(
      [&](const std::vector<std::string>& rows) {
        const int row = rowWith(rows, "[exit ");
        if (row < 0) return false;
        // The six characters of "[exit " are skipped and atoi stops at the bracket, so "[exit
        // 130]" gives 130. Without a status line in time the code stays -1.
        code = std::atoi(rows[static_cast<std::size_t>(row)].c_str() +
                         rows[static_cast<std::size_t>(row)].find("[exit ") + 6);
        return true;
      },
      timeoutMs);
  // The second stty has run once the prompt is back.
  waitFor([](const std::vector<std::string>& rows) {
    const int row = rowWith(rows, "[exit ");
    return row >= 0 && static_cast<std::size_t>(row) + 1 < rows.size() &&
           rows[static_cast<std::size_t>(row) + 1].rfind("qb$", 0) == 0;
  });
  return code;
}

std::string TmuxSession::sttyBefore() const { return readFile(directory_ + "/stty.before"); }
std::string TmuxSession::sttyAfter() const { return readFile(directory_ + "/stty.after"); }

void TmuxSession::cursor(int& row, int& column) {
  const std::string position = tmux("display-message -p '#{cursor_y} #{cursor_x}'");
  std::istringstream in(position);
  in >> row >> column;
  // tmux counts the cursor from 0, the callers from 1.
  ++row;
  ++column;
}

int rowWith(const std::vector<std::string>& rows, const std::string& text) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].find(text) != std::string::npos) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace testing_support
