#include "platform/terminal/sgr_encoder.h"

#include <gtest/gtest.h>

namespace {

using platform::ColourMode;
using platform::SgrEncoder;

struct SgrCase {
  ColourMode mode;
  int from;  // -1: the terminal's rendition is not known
  std::uint8_t to;
  const char* bytes;
};

TEST(SgrEncoder, ChoosesTheSequencePerCell) {
  const SgrCase cases[] = {
      // PC colours: red (4) is ANSI 1, blue (1) is ANSI 4; white on red is the title bar.
      {ColourMode::sixteen, -1, 0x4F, "\x1b[0;97;41m"},
      {ColourMode::sixteen, -1, 0x07, "\x1b[0;37;40m"},
      {ColourMode::sixteen, -1, 0x01, "\x1b[0;34;40m"},
      {ColourMode::sixteen, -1, 0x0A, "\x1b[0;92;40m"},
      {ColourMode::sixteen, -1, 0x0B, "\x1b[0;96;40m"},
      {ColourMode::sixteen, -1, 0x9E, "\x1b[0;5;93;44m"},
      {ColourMode::sixteen, -1, 0x30, "\x1b[0;30;46m"},
      // Only what changed.
      {ColourMode::sixteen, 0x07, 0x07, ""},
      {ColourMode::sixteen, 0x07, 0x0F, "\x1b[97m"},
      {ColourMode::sixteen, 0x07, 0x17, "\x1b[44m"},
      {ColourMode::sixteen, 0x07, 0x87, "\x1b[5m"},
      {ColourMode::sixteen, 0x87, 0x1C, "\x1b[25;91;44m"},
      // Linux console and 8 colours: bright as bold, 22 always sent with a dark colour.
      {ColourMode::linuxConsole, -1, 0x4F, "\x1b[0;1;37;41m"},
      {ColourMode::linuxConsole, 0x4F, 0x47, "\x1b[22;37m"},
      {ColourMode::linuxConsole, -1, 0x82, "\x1b[0;5;22;32;40m"},
      {ColourMode::eight, -1, 0x0E, "\x1b[0;1;33;40m"},
      {ColourMode::eight, 0x0E, 0x06, "\x1b[22;33m"},
      // No colours: normal, bright as bold, a lit background (the title bar, the key labels)
      // as reverse video, blink kept.
      {ColourMode::monochrome, -1, 0x07, "\x1b[0m"},
      {ColourMode::monochrome, -1, 0x0B, "\x1b[0;1m"},
      {ColourMode::monochrome, -1, 0x4F, "\x1b[0;1;7m"},
      {ColourMode::monochrome, -1, 0x70, "\x1b[0;7m"},
      {ColourMode::monochrome, -1, 0x8A, "\x1b[0;1;5m"},
      {ColourMode::monochrome, 0x07, 0x02, ""},  // green looks like grey
      {ColourMode::monochrome, 0x0B, 0x0E, ""},  // so does one bright colour like another
      {ColourMode::monochrome, 0x4F, 0x0A, "\x1b[27m"},
      {ColourMode::monochrome, 0x0A, 0x70, "\x1b[22;7m"},
      {ColourMode::monochrome, 0x70, 0x87, "\x1b[5;27m"},
  };
  for (const SgrCase& c : cases) {
    SgrEncoder encoder(c.mode);
    std::string out;
    if (c.from >= 0) encoder.select(out, static_cast<std::uint8_t>(c.from));
    out.clear();
    encoder.select(out, c.to);
    EXPECT_EQ(out, c.bytes) << "from " << c.from << " to " << int{c.to};
  }
}

// Without colours no colour sequence is ever sent, whatever the attribute.
TEST(SgrEncoder, MonochromeSendsNoColour) {
  SgrEncoder encoder(ColourMode::monochrome);
  std::string out;
  for (int a = 0; a < 256; ++a) {
    encoder.select(out, static_cast<std::uint8_t>(a));
    encoder.select(out, static_cast<std::uint8_t>(255 - a));
  }
  for (std::size_t at = out.find("\x1b["); at != std::string::npos;
       at = out.find("\x1b[", at + 1)) {
    const std::size_t end = out.find('m', at);
    std::string parameters = out.substr(at + 2, end - at - 2);
    for (std::size_t from = 0; from <= parameters.size();) {
      const std::size_t semicolon = std::min(parameters.find(';', from), parameters.size());
      const int p = std::stoi(parameters.substr(from, semicolon - from));
      EXPECT_TRUE(p == 0 || p == 1 || p == 5 || p == 7 || p == 22 || p == 25 || p == 27) << p;
      from = semicolon + 1;
    }
  }
}

TEST(SgrEncoder, ForgetsAfterAReset) {
  SgrEncoder encoder(ColourMode::sixteen);
  std::string out;
  encoder.select(out, 0x07);
  encoder.reset(out);
  encoder.select(out, 0x07);
  EXPECT_EQ(out, "\x1b[0;37;40m\x1b[0m\x1b[0;37;40m");
}

}  // namespace
