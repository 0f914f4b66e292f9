#pragma once

#include <cstdint>
#include <string>

#include "platform/terminal/terminal_profile.h"

namespace platform {

// Turns PC attributes (bits 0-3 foreground, 4-6 background, 7 blink) into SGR sequences,
// sending only what differs from the attribute the terminal already has. Without colours
// (ColourMode::monochrome) an attribute is shown as a monochrome PC display shows it: normal,
// bright as bold, blinking, and in reverse video where the background is lit (any background
// but black, which is lighter than its foreground or, as in the title bar, a bar of colour).
class SgrEncoder {
 public:
  explicit SgrEncoder(ColourMode mode) : mode_(mode) {}

  // Appends what takes the terminal to `attribute` (nothing when it is there already).
  void select(std::string& out, std::uint8_t attribute);
  // The terminal's rendition is no longer known (after an SGR 0 sent from elsewhere).
  void forget() { known_ = false; }
  // Appends SGR 0: the terminal's own default colours.
  void reset(std::string& out);

  // The ANSI colour number (0-7) of a PC colour (0-7): red and blue change places.
  static int ansiColour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

 private:
  static constexpr std::uint8_t kBold = 1;
  static constexpr std::uint8_t kBlink = 2;
  static constexpr std::uint8_t kReverse = 4;

  void foreground(std::string& out, int colour) const;
  void selectMonochrome(std::string& out, std::uint8_t attribute);
  static std::uint8_t monochromeRendition(std::uint8_t attribute);

  ColourMode mode_;
  bool known_ = false;
  std::uint8_t current_ = 0;  // the attribute, or without colours its rendition
};

}  // namespace platform
