/*
 * Builds the Linux side of the program as one Host and answers the questions asked before it
 * starts. The constructor hands one wake descriptor, taken from the signals, to the streams, the
 * file systems, the terminal session and the keyboard, so that a stop request reaches a wait in
 * each of them. It then picks a terminal or a headless display, and the destructor takes the parts
 * down in dependency order.
 */
#include "platform/linux/linux_host.h"

#include <unistd.h>

#include <filesystem>

#include "platform/headless_display.h"
#include "platform/host_text.h"
#include "platform/linux/terminal_display.h"
#include "platform/linux/terminal_environment.h"
#include "platform/linux/terminal_keyboard.h"
#include "platform/terminal/diagnostic_text.h"
#include "platform/translation.h"

#ifndef QB_LISTS_FROM_EXECUTABLE
#define QB_LISTS_FROM_EXECUTABLE "../share/quillborrow/kamat"
#endif

namespace platform {

// Joins `relative` to the directory of the running executable: /usr/bin/x with ../share/y gives
// /usr/share/y. The ".." is folded in the text alone, so the place need not exist. Empty when the
// link cannot be read.
std::string installedListDirectory(std::string_view relative) {
  std::error_code failed;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed || !executable.is_absolute()) return {};
  return (executable.parent_path() / relative).lexically_normal().string();
}

LinuxHost::LinuxHost(const LinuxHostOptions& options)
    : wake_(signals_.wakeFd()),
      streams_(wake_, options.writes == FileWrites::writeBehind),
      files_(".", wake_, LinuxFileSystem::Containment::kernel, options.writes),
      lists_(files_) {
  // The lists' place is only read: its files are never written, so never written behind.
  lists_.choose(
      options.lists,
      [this](const std::string& path) {
        auto place = std::make_unique<LinuxFileSystem>(
            path.c_str(), wake_, LinuxFileSystem::Containment::kernel, FileWrites::direct);
        // A list read there is never the output either, whatever name the output has.
        files_.shareReadsWith(*place);
        return ListFiles::Place{std::move(place), shownDirectory(path)};
      },
      installedListDirectory(QB_LISTS_FROM_EXECUTABLE));
  // The files store what they hold back before the screen text goes out, and before every
  // wait for input.
  streams_.beforeOutput([this] { files_.flushAll(); });
  // One console side is enough for a session; -1 stands for the side that is redirected.
  if (options.screen && (streams_.inputIsConsole() || streams_.outputIsConsole())) {
    session_ = std::make_unique<TerminalSession>(streams_.inputIsConsole() ? 0 : -1,
                                                 streams_.outputIsConsole() ? 1 : -1, wake_);
  }
  TerminalDisplay* terminal = nullptr;
  const TerminalProfile profile = environmentTerminalProfile();
  streams_.setTextGlyphs(profile.glyphs);
  if (session_ != nullptr && session_->hasOutput()) {
    auto display = std::make_unique<TerminalDisplay>(*session_, profile, frameClock_);
    // Taken before the move below empties `display`; it stays null with a headless display.
    terminal = display.get();
    display_ = std::move(display);
  } else {
    display_ = std::make_unique<HeadlessDisplay>();
  }
  auto keyboard = std::make_unique<TerminalKeyboard>(
      session_.get(), wake_, profile.cursor == CursorStyle::linuxConsole, profile.glyphs);
  // The callback holds a bare pointer into display_, so the keyboard must go before the display.
  if (terminal != nullptr) keyboard->onRefresh = [terminal] { terminal->refresh(); };
  keyboard_ = std::move(keyboard);
  Clock& clock = options.clock != nullptr ? *options.clock : clock_;
  host_ = std::make_unique<Host>(Host{*display_, *keyboard_, streams_, clock, signals_, lists_});
}

// One terminal among standard input and output is enough to refuse; an empty text means the run
// may go on.
std::string LinuxHost::refusal() {
  if ((::isatty(0) == 1 || ::isatty(1) == 1) && !environmentTerminalAddressesCursor()) {
    return translated(
        "the terminal (TERM=dumb) cannot place the cursor: run the program at a terminal that "
        "can, or with standard input and output both redirected");
  }
  return {};
}

// The flush comes first, while the hook can still store the files' held data ahead of the last
// text. The hook is then cleared because it captures `this`, and each part is released before
// those it uses.
LinuxHost::~LinuxHost() {
  streams_.flush();
  streams_.beforeOutput(nullptr);
  host_.reset();
  keyboard_.reset();
  display_.reset();
  session_.reset();
}

std::string hostRefusal() { return LinuxHost::refusal(); }

std::vector<std::string> commandArguments(int argc, char** argv) {
  // With argc 0 there is no program name to skip, and the range stays empty instead of starting
  // past its end.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::optional<std::string> commandName(std::string_view argument) {
  return glyphsForCodeset(environmentCodeset()).programText(argument);
}

std::string shownArgument(std::string_view argument) {
  return shownHostText(argument, glyphsForCodeset(environmentCodeset()));
}

std::unique_ptr<RealHost> startRealHost(const ListSource& lists, bool screen) {
  LinuxHostOptions options;
  options.lists = lists;
  options.screen = screen;
  return std::make_unique<LinuxHost>(options);
}

}  // namespace platform
