#include "platform/windows/windows_host.h"

#include <cstdlib>
#include <exception>

#include "platform/headless_display.h"
#include "platform/windows/console_display.h"

namespace platform {

namespace {

// What a crash must put back, kept where the crash handlers reach it.
struct ConsoleState {
  HANDLE input = nullptr;
  DWORD inputMode = 0;
  HANDLE output = nullptr;
  CONSOLE_CURSOR_INFO cursor{25, TRUE};
  std::terminate_handler previousTerminate = nullptr;
  LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
};
ConsoleState gState;

void putConsoleBack() {
  if (gState.input != nullptr) SetConsoleMode(gState.input, gState.inputMode);
  if (gState.output != nullptr) SetConsoleCursorInfo(gState.output, &gState.cursor);
}

LONG WINAPI onCrash(EXCEPTION_POINTERS* exception) {
  putConsoleBack();
  return gState.previousFilter != nullptr ? gState.previousFilter(exception)
                                          : EXCEPTION_CONTINUE_SEARCH;
}

void onTerminate() {
  putConsoleBack();
  if (gState.previousTerminate != nullptr) gState.previousTerminate();
  std::abort();
}

}  // namespace

WindowsHost::WindowsHost() : streams_(control_) {
  gState.input = streams_.consoleInput();
  if (gState.input != nullptr) GetConsoleMode(gState.input, &gState.inputMode);
  gState.output = streams_.consoleOutput();
  if (gState.output != nullptr) GetConsoleCursorInfo(gState.output, &gState.cursor);
  gState.previousTerminate = std::set_terminate(onTerminate);
  gState.previousFilter = SetUnhandledExceptionFilter(onCrash);

  ConsoleDisplay* console = nullptr;
  if (streams_.consoleOutput() != nullptr) {
    auto display = std::make_unique<ConsoleDisplay>(streams_.consoleOutput(), frameClock_);
    console = display.get();
    display_ = std::move(display);
  } else {
    display_ = std::make_unique<HeadlessDisplay>();
  }
  keyboard_ = std::make_unique<ConsoleKeyboard>(streams_.consoleInput(), control_);
  if (console != nullptr) keyboard_->onResize = [console] { console->resized(); };
  host_ = std::make_unique<Host>(Host{*display_, *keyboard_, streams_, clock_, control_, files_});
}

WindowsHost::~WindowsHost() {
  streams_.flush();
  host_.reset();
  keyboard_.reset();
  display_.reset();
  SetUnhandledExceptionFilter(gState.previousFilter);
  std::set_terminate(gState.previousTerminate);
  gState = {};
}

std::string hostRefusal() { return WindowsHost::refusal(); }

std::unique_ptr<RealHost> startRealHost() { return std::make_unique<WindowsHost>(); }

}  // namespace platform
