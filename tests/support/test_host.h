#pragma once

#include <string>

#include "platform/host.h"
#include "platform/memory/fixed_clock.h"
#include "platform/memory/manual_interrupts.h"
#include "platform/memory/memory_display.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_streams.h"
#include "platform/memory/scripted_keyboard.h"

namespace testing_support {

// A whole host in memory: display of a chosen class, scripted keyboard, streams, fixed clock,
// files.
struct TestHost {
  explicit TestHost(platform::DisplayClass displayClass = platform::DisplayClass::vga,
                    bool inputIsConsole = true, bool outputIsConsole = true,
                    platform::DisplayState startup = {})
      : display(displayClass, startup), streams(inputIsConsole, outputIsConsole) {}

  platform::MemoryDisplay display;
  platform::ScriptedKeyboard keyboard;
  platform::MemoryStreams streams;
  platform::FixedClock clock;
  platform::ManualInterrupts interrupts;
  platform::MemoryFileSystem files;
  platform::Host host{display, keyboard, streams, clock, interrupts, files};
};

// Text of row r of a screen grid, with trailing blanks removed.
std::string trimmedRow(const platform::ScreenBuffer& cells, int r);
std::string trimRight(std::string text);

}  // namespace testing_support
