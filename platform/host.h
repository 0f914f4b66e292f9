#pragma once

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/file_system.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/streams.h"

namespace platform {

// Everything the program uses of its host, built once (by main, or by a test) and passed down.
struct Host {
  Display& display;
  Keyboard& keyboard;
  Streams& streams;
  Clock& clock;
  Interrupts& interrupts;
  FileSystem& files;
};

}  // namespace platform
