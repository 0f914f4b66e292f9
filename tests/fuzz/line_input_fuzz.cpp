// The keyboard entry on the in-memory screen, fed with arbitrary keys. The first input byte
// chooses the set-up (screen size, prompt length, item kind, keyboard or redirected input);
// the rest are the keys: three bytes each (character, scan code, unused) from the keyboard,
// or plain bytes from redirected standard input. Entries are read until the keys run out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "console/line_editor.h"
#include "console/line_input.h"
#include "console/text_screen.h"
#include "fuzz/fuzz_check.h"
#include "support/test_host.h"

namespace {

// The cursor of a screen stays on it: a row of the screen, a column of it or the one place
// behind the last column that stands for a wrap not yet done.
void checkCursor(int row, int column, int rows, int columns) {
  FUZZ_CHECK(row >= 1 && row <= rows);
  FUZZ_CHECK(column >= 1 && column <= columns + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t setup = data[0];
  const bool redirected = (setup & 0x01) != 0;
  const bool numeric = (setup & 0x02) != 0;
  const int rows = (setup & 0x04) != 0 ? 50 : 25;
  const int columns = (setup & 0x08) != 0 ? 40 : 80;
  const std::size_t promptLength = static_cast<std::size_t>(setup >> 4) * 7;  // 0 to 105

  // The display, keyboard, clock and files are made once (the display's start-up state never
  // changes, and the keyboard is emptied first); the streams are new for every input.
  static testing_support::TestHost shared;
  shared.keyboard.flush();
  platform::MemoryStreams streams(!redirected, true);
  platform::Host host{shared.display, shared.keyboard,   streams,
                      shared.clock,   shared.interrupts, shared.files};
  if (redirected) {
    streams.setInput(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  } else {
    for (std::size_t i = 1; i + 3 <= size; i += 3) {
      const platform::KeyPress key{data[i], data[i + 1]};
      // Ctrl-C and Ctrl-Break end the program with a pause for a key that takes a fixed time;
      // they are left out so that the target stays fast (the editor's side of them is in the
      // line_editor target).
      if (console::LineEditor::classify(key) == console::EditKey::breakKey) continue;
      shared.keyboard.press(key);
    }
  }

  runtime::ErrorTrap trap(host);
  console::TextScreen screen(host, trap);
  console::LineInput input(host, screen, trap);
  // Every frame shown, in particular the one before each wait for a key.
  shared.display.onPresent = [](const platform::MemoryDisplay& display) {
    checkCursor(display.cursorRow(), display.cursorColumn(), display.rows(), display.columns());
  };

  console::EntryRequest request;
  request.prompt = std::string(promptLength, 'p');
  request.noQuestionMark = (setup & 0x10) != 0;
  request.itemKinds = {numeric ? console::ItemKind::numeric : console::ItemKind::string};

  trap.run([&] {
    trap.setHandler([] {});
    screen.setSize(columns, rows);
    screen.clear();
    for (;;) {
      const std::vector<console::EntryValue> values = input.readEntry(request);
      FUZZ_CHECK(values.size() == 1);
      if (numeric) {
        FUZZ_CHECK(std::holds_alternative<float>(values[0]));
      } else {
        // A string item is cut out of the edited line, which holds at most 255 bytes.
        FUZZ_CHECK(std::holds_alternative<std::string>(values[0]));
        FUZZ_CHECK(std::get<std::string>(values[0]).size() <= console::LineEditor::kMaxLength);
      }
      checkCursor(screen.cursorRow(), screen.cursorColumn(), screen.rows(), screen.columns());
      // After the entry's line end the cursor is at the start of a row of the text area.
      FUZZ_CHECK(screen.cursorColumn() == 1 && screen.cursorRow() <= screen.textBottom());
    }
  });
  // The keys ran out: 62 ended the program.
  FUZZ_CHECK(trap.terminating());
  checkCursor(screen.cursorRow(), screen.cursorColumn(), screen.rows(), screen.columns());
  return 0;
}
