#include "platform/linux/linux_host.h"

#include <unistd.h>

#include "platform/linux/headless_display.h"
#include "platform/linux/terminal_display.h"
#include "platform/linux/terminal_keyboard.h"

namespace platform {

LinuxHost::LinuxHost() : streams_(signals_.wakeFd()) {
  if (streams_.outputIsConsole()) {
    display_ = std::make_unique<TerminalDisplay>(1);
  } else {
    display_ = std::make_unique<HeadlessDisplay>();
  }
  keyboard_ = std::make_unique<TerminalKeyboard>(streams_.inputIsConsole() ? 0 : -1,
                                                 signals_.wakeFd());
  host_ = std::make_unique<Host>(Host{*display_, *keyboard_, streams_, clock_, signals_, files_});
}

LinuxHost::~LinuxHost() {
  streams_.flush();
  keyboard_->restoreBreakChecking();
}

}  // namespace platform
