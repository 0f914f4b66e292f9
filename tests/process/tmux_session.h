#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/missing_tool.h"
#include "support/scratch_directory.h"

namespace testing_support {

// A terminal for whole-process tests: a tmux server of its own (private socket, no
// configuration) with one window of a given size running a plain shell (prompt "qb$ ").
// Programs are started by typing their command line, keys are sent by tmux key names, and the
// screen is read back with capture-pane (optionally with colours as SGR sequences).
class TmuxSession {
 public:
  // Empty when tmux can be used here, else why not (for REQUIRE_TMUX).
  static std::string unavailableReason();

  TmuxSession(int columns, int rows);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Types `command` and Enter in the shell. The command runs between two `stty -a`, and its
  // exit status is printed as "[exit N]" after it.
  void run(const std::string& command);
  // tmux key names (send-keys), e.g. "F1", "C-Left", "M-x", "BTab", "IC", "DC", "Enter".
  void keys(const std::vector<std::string>& names);
  // Text typed literally.
  void type(const std::string& text);
  void resize(int columns, int rows);
  void signalProgram(int signal);  // the program started by run()

  // The visible screen, one string per row (trailing blanks cut); with colours, the rows
  // carry the SGR sequences tmux shows them with.
  std::vector<std::string> screen(bool colours = false);
  // The rows that have scrolled off the top into the history, oldest first (trailing blanks
  // cut).
  std::vector<std::string> history();
  // Waits until `ready` holds for the screen (up to timeoutMs); false on timeout.
  bool waitFor(const std::function<bool(const std::vector<std::string>&)>& ready,
               int timeoutMs = 5000, bool colours = false);
  bool waitForText(const std::string& text, int timeoutMs = 5000);
  // Waits for the shell to print the exit status of the command; -1 on timeout.
  int waitForExit(int timeoutMs = 5000);
  // `stty -a` as it was before and after the command.
  std::string sttyBefore() const;
  std::string sttyAfter() const;
  // The cursor (1-based) as tmux has it.
  void cursor(int& row, int& column);
  const std::string& directory() const { return directory_; }

 private:
  std::string tmux(const std::string& arguments) const;

  ScratchDirectory scratch_;
  std::string directory_ = scratch_.path().string();
  std::string socket_;
};

// Index of the first row that contains `text`, or -1.
int rowWith(const std::vector<std::string>& rows, const std::string& text);

}  // namespace testing_support

// In a test that needs tmux (and bash in it): fails, saying why, where they are missing
// (support/missing_tool.h).
#define REQUIRE_TMUX() REQUIRE_TOOL(::testing_support::TmuxSession::unavailableReason())
