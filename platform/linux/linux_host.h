#pragma once

#include <memory>

#include "platform/host.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/posix_streams.h"
#include "platform/linux/signal_stops.h"
#include "platform/linux/system_clock.h"

namespace platform {

// The real host: the process's streams, the terminal (or no display at all), the clock, the
// stop signals and the files below the start-up directory. Its destructor puts the terminal
// back on any way out.
class LinuxHost {
 public:
  LinuxHost();
  ~LinuxHost();
  LinuxHost(const LinuxHost&) = delete;
  LinuxHost& operator=(const LinuxHost&) = delete;

  Host& host() { return *host_; }

 private:
  SignalStops signals_;
  PosixStreams streams_;
  SystemClock clock_;
  LinuxFileSystem files_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Host> host_;
};

}  // namespace platform
