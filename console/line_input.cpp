#include "console/line_input.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

#include "console/control_characters.h"
#include "console/number_text.h"
#include "platform/pc_keys.h"
#include "runtime/item_scanner.h"
#include "runtime/message_table.h"

namespace console {

namespace {

constexpr std::string_view kStandardInput = "standard input";  // what the diagnostic names
using control::kCarriageReturn;
using control::kCursorLeft;
using control::kCursorRight;
using control::kLineFeed;

// Keys without a character that the key poll reports (as byte 0 and the scan code); every
// other one, Ctrl-Break included, is taken and ignored.
constexpr std::array<bool, 256> kPolledScanCodes = [] {
  using namespace platform::keys;
  std::array<bool, 256> table{};
  auto set = [&table](platform::KeyPress key) { table[key.scanCode] = true; };
  set(kCtrl2);
  set(kShiftTab);
  for (char letter = 'a'; letter <= 'z'; ++letter) set(altKey(letter));
  for (int n = 1; n <= 12; ++n) {
    for (Modifier m : {Modifier::none, Modifier::shift, Modifier::ctrl, Modifier::alt}) {
      set(functionKey(n, m));
    }
  }
  for (Block key : {Block::up, Block::down, Block::left, Block::right, Block::home, Block::end,
                    Block::insert, Block::del, Block::pageUp, Block::pageDown}) {
    set(blockKey(key, Modifier::none));
  }
  set(kCtrlPrintScreen);
  for (Block key :
       {Block::left, Block::right, Block::end, Block::pageDown, Block::home, Block::pageUp}) {
    set(blockKey(key, Modifier::ctrl));
  }
  for (char digit = '0'; digit <= '9'; ++digit) set(altDigit(digit));
  set(kAltMinus);
  set(kAltEquals);
  return table;
}();

// The key poll's text for a key, or nothing for a key it ignores.
std::optional<std::string> polledText(platform::KeyPress key) {
  if (!platform::keys::withoutCharacter(key)) {
    if (key.character == platform::keys::kUntypable) return std::nullopt;
    return std::string(1, static_cast<char>(key.character));
  }
  if (!kPolledScanCodes[key.scanCode]) return std::nullopt;
  return std::string{'\0', static_cast<char>(key.scanCode)};
}

}  // namespace

LineInput::LineInput(platform::Host& host, TextScreen& screen, runtime::ErrorTrap& trap)
    : host_(host), screen_(screen), trap_(trap), redirectedInput_(!host.streams.inputIsConsole()) {}

std::vector<EntryValue> LineInput::readEntry(const EntryRequest& request) {
  if (request.itemKinds.empty())
    throw std::invalid_argument("a keyboard entry reads at least one item");
  for (;;) {
    writeText(request.prompt);
    if (!request.noQuestionMark) writeText("? ");
    const std::string line = editLine();
    if (!request.stayOnLine) screen_.endLine();
    if (auto values = convertLine(request, line)) return std::move(*values);
  }
}

std::optional<std::vector<EntryValue>> LineInput::convertLine(const EntryRequest& request,
                                                              const std::string& line) {
  LineConversion conversion = convert(request.itemKinds, line);
  if (conversion.accepted) return std::move(conversion.values);
  if (conversion.error != 0) {
    screen_.endLine();
    writeText(runtime::errorText(conversion.error));
  }
  refuse();
  return std::nullopt;
}

LineInput::LineConversion LineInput::convert(std::span<const ItemKind> kinds,
                                             std::string_view line) {
  LineConversion conversion;
  std::size_t position = 0;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    Converted item = convertItem(kinds[i], line, position);
    if (item.error != 0) {
      conversion.error = item.error;
      break;
    }
    conversion.values.push_back(std::move(item.value));
    const bool atEnd = item.terminator >= line.size();
    if (i + 1 == kinds.size()) {
      conversion.accepted = atEnd;
      break;
    }
    if (atEnd || line[item.terminator] != ',') break;
    position = item.terminator + 1;
  }
  if (!conversion.accepted) conversion.values.clear();
  return conversion;
}

LineInput::Converted LineInput::convertItem(ItemKind kind, std::string_view line,
                                            std::size_t position) {
  if (kind == ItemKind::string) {
    auto item = runtime::ItemScanner::stringValue(line, position);
    return {std::string(item.value), item.terminator, 0};
  }
  const ParsedNumber number = number_text::read(line, position);
  return {number.value, number.terminator, number.error};
}

void LineInput::refuse() {
  screen_.endLine();
  writeText(runtime::messageText(runtime::message::redoFromStart));
  screen_.endLine();
}

std::string LineInput::editLine() {
  // A prompt that ended in the last column leaves the wrap pending: editing starts below.
  if (!screen_.outputRedirected() && screen_.cursorColumn() > screen_.columns()) {
    screen_.endLine();
  }
  editor_ = LineEditor{};
  shown_ = 0;
  for (;;) {
    const platform::KeyPress key = editorKey();
    const EditResult result = editor_.press(key, moreKeysWaiting());
    for (const EditStep& step : result.steps) draw(step);
    if (result.outcome == EditOutcome::accepted) return editor_.line();
    if (result.outcome == EditOutcome::breakStop) trap_.breakStop();
  }
}

platform::KeyPress LineInput::editorKey() {
  for (;;) {
    if (redirectedInput_) {
      const std::optional<std::uint8_t> byte = inputByte();
      if (!byte) {
        trap_.checkStop();
        trap_.raiseError(runtime::error::inputPastEnd, kStandardInput);
      }
      const bool afterCarriageReturn = afterCarriageReturn_;
      afterCarriageReturn_ = *byte == kCarriageReturn;
      if (*byte == kLineFeed) {
        // Text on this host ends its lines with LF alone; the LF of a CR LF pair is dropped.
        if (afterCarriageReturn) continue;
        return platform::keys::kEnter;
      }
      if (*byte == 0) continue;  // a NUL byte is no key
      return {*byte, 0};
    }
    std::optional<platform::KeyPress> key;
    if (host_.keyboard.keyWaiting()) {
      key = host_.keyboard.waitKey();
    } else {
      showCursor();
      key = host_.keyboard.waitKey();
      screen_.setCursorShape(platform::CursorShape::hidden);
    }
    if (key) return *key;
    // The wait was cut short: a stop request, or no keyboard left to read from.
    trap_.checkStop();
    trap_.raiseError(runtime::error::inputPastEnd, kStandardInput);
  }
}

void LineInput::showCursor() {
  screen_.setCursorShape(editor_.insertMode() ? platform::CursorShape::lowerHalf
                                              : platform::CursorShape::underline);
  screen_.present(true);
  host_.streams.flush();  // a redirected prompt is out before the wait
}

std::optional<std::uint8_t> LineInput::inputByte() {
  // Only a byte that has to be waited for is a wait for a key: bytes already read in come
  // without a frame each (a long piped line would otherwise cost a frame per byte).
  if (host_.streams.inputBuffered()) return host_.streams.readByte();
  showCursor();
  const std::optional<std::uint8_t> byte = host_.streams.readByte();
  screen_.setCursorShape(platform::CursorShape::hidden);
  return byte;
}

bool LineInput::moreKeysWaiting() { return !redirectedInput_ && host_.keyboard.keyWaiting(); }

void LineInput::draw(const EditStep& step) {
  switch (step.kind) {
    case EditStep::Kind::redraw: {
      showTo(step.from, step.line);
      for (std::size_t i = step.from; i < step.line.size(); ++i) {
        screen_.writeChar(static_cast<std::uint8_t>(step.line[i]));
      }
      shown_ = std::max(shown_, step.line.size());
      // Blanks over the cells a shorter line no longer uses.
      for (; shown_ < step.oldLength; ++shown_) screen_.writeChar(' ');
      showTo(step.cursor, step.line);
      return;
    }
    case EditStep::Kind::move:
      showTo(step.cursor, step.line);
      return;
    case EditStep::Kind::beep:
      screen_.writeConsole("\a");
      return;
    case EditStep::Kind::toggleKeyLabels:
      toggleKeyLabels();
      return;
  }
}

void LineInput::showTo(std::size_t index, const std::string& line) {
  while (shown_ > index) {
    screen_.writeChar(kCursorLeft);
    --shown_;
  }
  // Forward over the line by writing its characters again, so that a pending wrap at the
  // bottom of the text area is taken exactly as when they were first written.
  while (shown_ < index && shown_ < line.size()) {
    screen_.writeChar(static_cast<std::uint8_t>(line[shown_]));
    ++shown_;
  }
  while (shown_ < index) {
    screen_.writeChar(kCursorRight);
    ++shown_;
  }
}

void LineInput::toggleKeyLabels() {
  keyLabels_ = !keyLabels_;
  if (!keyLabels_) {
    screen_.writeBottomRow(1, {}, screen_.attribute());
    return;
  }
  // One cell of 8 columns per function key: its number, its label (no key has a text in
  // this program) and a blank.
  std::string labels;
  for (int key = 1; key <= screen_.columns() / 8; ++key) {
    const std::string number = std::to_string(key);
    labels += number;
    labels.append(8 - number.size(), ' ');
  }
  screen_.writeBottomRow(1, labels, screen_.attribute());
}

void LineInput::writeText(std::string_view text) {
  for (char c : text) screen_.writeChar(static_cast<std::uint8_t>(c));
}

std::string LineInput::pollKey() {
  for (;;) {
    if (redirectedInput_) {
      screen_.present(true);
      const std::optional<std::uint8_t> byte = host_.streams.readByte();
      if (!byte) {
        trap_.checkStop();
        trap_.endProgram();
      }
      afterCarriageReturn_ = false;
      return std::string(1, static_cast<char>(*byte));
    }
    if (!host_.keyboard.keyWaiting()) return {};
    const std::optional<platform::KeyPress> key = host_.keyboard.waitKey();
    if (!key) {
      trap_.checkStop();
      return {};
    }
    if (std::optional<std::string> text = polledText(*key)) return std::move(*text);
  }
}

void LineInput::awaitKey() {
  // Redirected input: pollKey() itself waits for the next byte.
  if (!redirectedInput_) host_.keyboard.awaitKey(kAwaitKeyMs);
}

int LineInput::compareText(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<std::uint8_t>(a[i]);
    const auto y = static_cast<std::uint8_t>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace console
