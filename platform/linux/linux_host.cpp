#include "platform/linux/linux_host.h"

#include <unistd.h>

#include "platform/headless_display.h"
#include "platform/linux/terminal_display.h"
#include "platform/linux/terminal_environment.h"
#include "platform/linux/terminal_keyboard.h"

namespace platform {

LinuxHost::LinuxHost(const LinuxHostOptions& options)
    : streams_(signals_.wakeFd(), options.writes == FileWrites::writeBehind),
      files_(".", signals_.wakeFd(), LinuxFileSystem::Containment::kernel, options.writes) {
  // The files store what they hold back before the screen text goes out, and before every
  // wait for input.
  streams_.beforeOutput([this] { files_.flushAll(); });
  if (streams_.inputIsConsole() || streams_.outputIsConsole()) {
    session_ = std::make_unique<TerminalSession>(streams_.inputIsConsole() ? 0 : -1,
                                                 streams_.outputIsConsole() ? 1 : -1);
  }
  TerminalDisplay* terminal = nullptr;
  const TerminalProfile profile = environmentTerminalProfile();
  if (session_ != nullptr && session_->hasOutput()) {
    auto display =
        std::make_unique<TerminalDisplay>(*session_, profile, frameClock_, signals_.wakeFd());
    terminal = display.get();
    display_ = std::move(display);
  } else {
    display_ = std::make_unique<HeadlessDisplay>();
  }
  auto keyboard = std::make_unique<TerminalKeyboard>(session_.get(), signals_.wakeFd(),
                                                     profile.cursor == CursorStyle::linuxConsole,
                                                     profile.glyphs);
  if (terminal != nullptr) keyboard->onRefresh = [terminal] { terminal->refresh(); };
  keyboard_ = std::move(keyboard);
  Clock& clock = options.clock != nullptr ? *options.clock : clock_;
  host_ = std::make_unique<Host>(Host{*display_, *keyboard_, streams_, clock, signals_, files_});
}

std::string LinuxHost::refusal() {
  if ((::isatty(0) == 1 || ::isatty(1) == 1) && !environmentTerminalAddressesCursor()) {
    return "the terminal (TERM=dumb) cannot place the cursor: run the program at a terminal "
           "that can, or with standard input and output both redirected";
  }
  return {};
}

LinuxHost::~LinuxHost() {
  streams_.flush();
  streams_.beforeOutput(nullptr);
  host_.reset();
  keyboard_.reset();
  display_.reset();
  session_.reset();
}

std::string hostRefusal() { return LinuxHost::refusal(); }

std::unique_ptr<RealHost> startRealHost() { return std::make_unique<LinuxHost>(); }

}  // namespace platform
