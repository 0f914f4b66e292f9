#pragma once

#include <memory>
#include <string>

#include "platform/frame_clock.h"
#include "platform/host.h"
#include "platform/list_files.h"
#include "platform/real_host.h"
#include "platform/windows/console_control.h"
#include "platform/windows/console_keyboard.h"
#include "platform/windows/windows_clock.h"
#include "platform/windows/windows_file_system.h"
#include "platform/windows/windows_streams.h"

namespace platform {

// What main chooses of the Windows host.
struct WindowsHostOptions {
  // Where the word lists are read from; the installed lists are kamat\ beside the .exe.
  ListSource lists = ListSource::search();
  // Whether the program shows its screen; without it (the batch mode) the console is left as
  // it is, neither drawn on nor read, and standard output takes text.
  bool screen = true;
};

// The folder of the installed lists: kamat\ in the folder of the running .exe, as a UTF-8
// host path; empty when Windows does not say where the .exe is.
std::string installedListDirectory();

// The real host on Windows: the process's streams, the console (its cell buffer and its
// input, or no display at all when standard output is redirected), the clock, the console's
// control events as stop requests, and the files below the start-up directory (with the word
// lists read from the place the options choose). Standard output's text
// (Streams::outputText) is in the console's output code page at a console and in UTF-8
// elsewhere. The console's
// input mode and cursor are put back on every way out: at the end of the program, in the
// destructor, and on a crash or an uncaught exception.
class WindowsHost : public RealHost {
 public:
  explicit WindowsHost(const WindowsHostOptions& options = {});
  ~WindowsHost() override;
  WindowsHost(const WindowsHost&) = delete;
  WindowsHost& operator=(const WindowsHost&) = delete;

  Host& host() override { return *host_; }

  // Why the program cannot run with the console and streams it was started with, or empty: a
  // Windows console always shows the screen, so nothing is refused.
  static std::string refusal() { return {}; }

 private:
  ConsoleControl control_;
  WindowsStreams streams_;
  WindowsClock clock_;
  SteadyFrameClock frameClock_;
  WindowsFileSystem files_;
  ListFiles lists_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<ConsoleKeyboard> keyboard_;
  std::unique_ptr<Host> host_;
};

}  // namespace platform
