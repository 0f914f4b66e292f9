#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/linux/coarse_frame_clock.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/posix_streams.h"
#include "platform/linux/signal_stops.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/terminal_session.h"
#include "platform/linux/wake_descriptor.h"
#include "platform/list_files.h"
#include "platform/real_host.h"

namespace platform {

// What a test may change of the real host.
struct LinuxHostOptions {
  // Also whether standard output to a disk file is written into space reserved ahead.
  FileWrites writes = FileWrites::writeBehind;
  Clock* clock = nullptr;  // the system clock when none
  // Where the word lists are read from.
  ListSource lists = ListSource::search();
  // Whether the program shows its screen: without it (the batch mode) a terminal on standard
  // input or output is left as it is, neither drawn on nor switched into another mode, and
  // standard output takes text.
  bool screen = true;
};

// Where the lists are installed beside the running program (/proc/self/exe): the directory
// `relative` from the executable's directory, made plain ("/usr/bin" and
// "../share/quillborrow/kamat" give "/usr/share/quillborrow/kamat"); empty when the system
// does not say where the executable is.
std::string installedListDirectory(std::string_view relative);

// The real host: the process's streams, the terminal (or no display at all), the clock, the
// stop signals and the files below the start-up directory, with the word lists read from the
// place the options choose (by default `kamat` there, else the installed lists, found from the
// executable as QB_LISTS_FROM_EXECUTABLE says). Standard output's text (Streams::outputText)
// is in the character set of the locale, as the terminal's glyphs are. The terminal is put
// back on every
// way out: at the end of the program (the display's finish), in its destructor, and on a
// crash or an uncaught exception.
class LinuxHost : public RealHost {
 public:
  explicit LinuxHost(const LinuxHostOptions& options = {});
  ~LinuxHost() override;
  LinuxHost(const LinuxHost&) = delete;
  LinuxHost& operator=(const LinuxHost&) = delete;

  Host& host() override { return *host_; }

  // Why the program cannot run with the streams and terminal it was started with, or empty:
  // a terminal that cannot place the cursor (TERM=dumb) as standard input or output. Looked
  // at before a host is made, so that nothing is drawn and no terminal mode is touched.
  static std::string refusal();

 private:
  SignalStops signals_;
  WakeDescriptor wake_;
  PosixStreams streams_;
  SystemClock clock_;
  CoarseFrameClock frameClock_;
  LinuxFileSystem files_;
  ListFiles lists_;
  std::unique_ptr<TerminalSession> session_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Host> host_;
};

}  // namespace platform
