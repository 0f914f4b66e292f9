// A small program on the real host for the terminal tests: it shows a title bar and every key
// it receives, and ends in the way the keys ask for, so each way out can be tried in a real
// terminal.
//   q  farewell screen (80 x 25) and normal end     Ctrl-C  break stop (with the key pause)
//   x  an uncaught exception                        k       a crash (SIGSEGV)
//   n  300 lines streamed through the text area     t       the text area's bottom row
#include <csignal>
#include <memory>
#include <stdexcept>
#include <string>

#include "console/text_screen.h"
#include "platform/real_host.h"
#include "runtime/error_trap.h"

int main() {
  const std::unique_ptr<platform::RealHost> realHost =
      platform::startRealHost(platform::ListSource::search());
  platform::Host& host = realHost->host();
  runtime::ErrorTrap trap(host);
  console::TextScreen screen(host, trap);
  return trap.run([&] {
    screen.selectTextMode();
    screen.setSize(80, 50);
    screen.clear();
    screen.setColour(15, 4);
    screen.printItem(" Terminal probe" + std::string(65, ' '));
    screen.endLine();
    screen.setColour(10, 0);
    screen.printItem("keys:");
    bool insert = false;
    for (;;) {
      screen.setCursorShape(insert ? platform::CursorShape::lowerHalf
                                   : platform::CursorShape::underline);
      screen.present(true);
      const std::optional<platform::KeyPress> key = host.keyboard.waitKey();
      screen.setCursorShape(platform::CursorShape::hidden);
      trap.checkStop();
      if (!key) trap.endProgram();
      screen.setColour(11, 0);
      screen.printItem(" " + std::to_string(key->character) + ";" + std::to_string(key->scanCode));
      if (key->character == 0 && key->scanCode == 82) insert = !insert;
      if (key->character == 'q') {
        screen.setSize(80, 25);
        screen.clear();
        screen.setColour(7, 0);
        screen.printItem(" Farewell from the probe");
        screen.endLine();
        screen.endLine();
        screen.printItem(" last line");
        screen.endLine();
        trap.endProgram();
      }
      if (key->character == 3) trap.breakStop();
      if (key->character == 'x') throw std::runtime_error("probe: uncaught");
      if (key->character == 'k') std::raise(SIGSEGV);
      if (key->character == 'n') {
        screen.endLine();
        for (int i = 1; i <= 300; ++i) {
          screen.setColour(i % 15 + 1, 0);
          screen.printItem("line " + std::to_string(i));
          screen.endLine();
        }
      }
      if (key->character == 't') screen.writeBottomRow(1, "bottom row", 0x70);
    }
  });
}
