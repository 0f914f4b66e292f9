/*
 * Appends to the caller's string the escape sequence that moves a terminal from the attribute it
 * is taken to have to the one asked for. While that state is unknown, a selection starts from 0
 * and states everything; afterwards it sends just the differences. Both selection paths share
 * current_, which holds a raw attribute in the colour modes and a rendition mask in monochrome.
 */
#include "platform/terminal/sgr_encoder.h"

namespace platform {

namespace {

// Decimal without leading zeros, for 0 to 999.
void number(std::string& out, int n) {
  if (n >= 100) out += static_cast<char>('0' + n / 100);
  if (n >= 10) out += static_cast<char>('0' + n / 10 % 10);
  out += static_cast<char>('0' + n % 10);
}

}  // namespace

// Colour 12 has ANSI number 1, so it gives 91 with sixteen colours and 1;31 otherwise.
void SgrEncoder::foreground(std::string& out, int colour) const {
  const int ansi = ansiColour(colour & 7);
  if (mode_ == ColourMode::sixteen) {
    number(out, (colour >= 8 ? 90 : 30) + ansi);
  } else {
    // Bright as bold; 22 is always sent with it, as the Linux console keeps bold otherwise.
    out += colour >= 8 ? "1;" : "22;";
    number(out, 30 + ansi);
  }
}

void SgrEncoder::selectMonochrome(std::string& out, std::uint8_t attribute) {
  // A lit background shows as reverse video (a bar stays a bar), a bright foreground as bold.
  const std::uint8_t rendition = monochromeRendition(attribute);
  // Without this return an unchanged rendition would send an empty parameter list, which terminals
  // take as a full reset.
  if (known_ && rendition == current_) return;
  out += "\x1b[";
  if (!known_) {
    out += '0';
    if ((rendition & kBold) != 0) out += ";1";
    if ((rendition & kBlink) != 0) out += ";5";
    if ((rendition & kReverse) != 0) out += ";7";
  } else {
    bool first = true;
    auto change = [&](std::uint8_t bit, const char* on, const char* off) {
      if ((rendition & bit) == (current_ & bit)) return;
      if (!first) out += ';';
      first = false;
      out += (rendition & bit) != 0 ? on : off;
    };
    change(kBold, "1", "22");
    change(kBlink, "5", "25");
    change(kReverse, "7", "27");
  }
  out += 'm';
  known_ = true;
  current_ = rendition;
}

// Foreground hue is lost: 0x07 and 0x02 both give 0, while 0x1F gives bold and reverse.
std::uint8_t SgrEncoder::monochromeRendition(std::uint8_t attribute) {
  std::uint8_t rendition = 0;
  if ((attribute & 0x08) != 0) rendition |= kBold;
  if ((attribute & 0x80) != 0) rendition |= kBlink;
  if ((attribute & 0x70) != 0) rendition |= kReverse;
  return rendition;
}

void SgrEncoder::select(std::string& out, std::uint8_t attribute) {
  if (mode_ == ColourMode::monochrome) {
    selectMonochrome(out, attribute);
    return;
  }
  if (known_ && attribute == current_) return;
  const int fg = attribute & 15;
  const int bg = (attribute >> 4) & 7;
  const bool blink = (attribute & 0x80) != 0;
  out += "\x1b[";
  if (!known_) {
    // From an unknown state, 0x1E with sixteen colours gives 0;93;44.
    out += "0;";
    if (blink) out += "5;";
    foreground(out, fg);
    out += ';';
    number(out, 40 + ansiColour(bg));
  } else {
    bool first = true;
    auto separate = [&] {
      if (!first) out += ';';
      first = false;
    };
    if (blink != ((current_ & 0x80) != 0)) {
      separate();
      out += blink ? "5" : "25";
    }
    if (fg != (current_ & 15)) {
      separate();
      foreground(out, fg);
    }
    if (bg != ((current_ >> 4) & 7)) {
      separate();
      number(out, 40 + ansiColour(bg));
    }
  }
  out += 'm';
  known_ = true;
  current_ = attribute;
}

void SgrEncoder::reset(std::string& out) {
  out += "\x1b[0m";
  // The default colours match no attribute for certain, so the next selection must be a complete
  // one.
  known_ = false;
}

}  // namespace platform
