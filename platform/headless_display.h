#pragma once

#include "platform/display.h"

namespace platform {

// The display when standard output is no terminal or console (every host uses it then): an
// invisible VGA-class screen that starts as 80 x 25 colour text and shows nothing.
class HeadlessDisplay : public Display {
 public:
  DisplayClass displayClass() const override { return DisplayClass::vga; }
  DisplayState startup() const override { return {}; }
  void startupCells(ScreenBuffer&) const override {}
  void setMode(VideoMode, int, int) override {}
  void present(ScreenBuffer& cells, bool) override { cells.clearDamage(); }
  bool frameDue() const override { return false; }  // nothing is ever shown
  void bell() override {}
  void finish(ScreenBuffer& cells) override { cells.clearDamage(); }
};

}  // namespace platform
