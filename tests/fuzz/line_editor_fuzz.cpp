// The line editor fed with arbitrary key presses. Each key is three input bytes: the character
// code, the scan code, and whether further keys wait in the type-ahead (low bit).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/line_editor.h"
#include "fuzz/fuzz_check.h"

namespace {

// A printable character that the editor takes as typed text (0xE0 with a scan code is a key
// of the separate cursor block instead).
bool isPrintable(platform::KeyPress key) {
  return key.character >= 32 && console::LineEditor::classify(key) == console::EditKey::character;
}

void checkState(const console::LineEditor& editor) {
  FUZZ_CHECK(editor.line().size() <= console::LineEditor::kMaxLength);
  FUZZ_CHECK(editor.cursor() <= editor.line().size());
  FUZZ_CHECK(editor.group().size() <= console::LineEditor::kMaxGroup);
}

void checkSteps(const console::EditResult& result) {
  for (const console::EditStep& step : result.steps) {
    FUZZ_CHECK(step.line.size() <= console::LineEditor::kMaxLength);
    FUZZ_CHECK(step.cursor <= step.line.size());
    if (step.kind == console::EditStep::Kind::redraw) {
      FUZZ_CHECK(step.oldLength <= console::LineEditor::kMaxLength);
      FUZZ_CHECK(step.from <= std::max(step.line.size(), step.oldLength));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  console::LineEditor editor;
  // While only printable characters are typed into an empty line, what the editor holds (the
  // line and the group not yet placed) is what was typed, up to the 255 bytes a line holds.
  bool onlyTyping = true;
  std::string typed;
  for (std::size_t i = 0; i + 3 <= size; i += 3) {
    const platform::KeyPress key{data[i], data[i + 1]};
    const bool moreWaiting = (data[i + 2] & 1) != 0;
    const console::EditResult result = editor.press(key, moreWaiting);
    checkState(editor);
    checkSteps(result);

    // A group that would make the line too long is refused whole (with a beep): from then on
    // the line is no longer simply what was typed.
    for (const console::EditStep& step : result.steps) {
      if (step.kind == console::EditStep::Kind::beep) onlyTyping = false;
    }
    if (onlyTyping && isPrintable(key)) {
      typed.push_back(static_cast<char>(key.character));
      const std::string held = editor.line() + editor.group();
      FUZZ_CHECK(typed.compare(0, held.size(), held) == 0);  // a prefix of what was typed
      if (typed.size() <= console::LineEditor::kMaxLength) {
        FUZZ_CHECK(held.size() + console::LineEditor::kMaxGroup > typed.size());
        if (!moreWaiting) FUZZ_CHECK(editor.line() == typed && editor.group().empty());
      }
    } else {
      onlyTyping = false;
    }

    if (result.outcome != console::EditOutcome::editing) {
      // The line is finished with the waiting group placed; a new line starts afresh.
      FUZZ_CHECK(editor.group().empty());
      editor = console::LineEditor();
      onlyTyping = true;
      typed.clear();
    }
  }
  return 0;
}
