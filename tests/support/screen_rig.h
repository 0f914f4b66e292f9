#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "console/text_screen.h"
#include "runtime/error_trap.h"
#include "support/test_host.h"

namespace testing_support {

// The text screen on a whole host in memory, with the error trap it raises through.
struct ScreenRig {
  explicit ScreenRig(platform::DisplayClass displayClass = platform::DisplayClass::vga,
                     bool inputIsConsole = true, bool outputIsConsole = true,
                     platform::DisplayState startup = {})
      : rig(displayClass, inputIsConsole, outputIsConsole, startup) {}

  TestHost rig;
  runtime::ErrorTrap trap{rig.host};
  console::TextScreen screen{rig.host, trap};

  // Row r of the screen's grid without its trailing blanks, and a cell's attribute.
  std::string row(int r) const { return trimmedRow(screen.cells(), r); }
  std::uint8_t attr(int r, int c) const { return screen.cells().at(r, c).attribute; }
};

}  // namespace testing_support
