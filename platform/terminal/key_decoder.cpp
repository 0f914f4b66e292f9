#include "platform/terminal/key_decoder.h"

#include <optional>

#include "platform/pc_keys.h"

namespace platform {

namespace {

using Modifiers = KeyDecoder::Modifiers;
using keys::Block;

keys::Modifier strongest(Modifiers m) { return keys::strongest(m.shift, m.ctrl, m.alt); }

KeyPress navKey(Block key, Modifiers m) { return keys::blockKey(key, strongest(m)); }

KeyPress functionKey(int n, Modifiers m) { return keys::functionKey(n, strongest(m)); }

// A single byte that is not Esc.
KeyPress controlOrCharacter(std::uint8_t b) {
  switch (b) {
    case 0x00:
      return keys::kCtrl2;
    case 0x08:
    case 0x7F:
      return keys::kBackspace;
    case 0x09:
      return keys::kTab;
    case 0x0A:
      return keys::kCtrlEnter;
    case 0x0D:
      return keys::kEnter;
    case 0x1C:
      return keys::kCtrlBackslash;
    case 0x1D:
      return keys::kCtrlRightBracket;
    case 0x1E:
      return keys::kCtrl6;
    case 0x1F:
      return keys::kCtrlMinus;
    default:
      break;
  }
  if (b >= 1 && b <= 26) return keys::ctrlLetter(static_cast<char>('a' + b - 1));
  return keys::typed(b);
}

// Esc followed by a byte: Alt with that key, where the PC has a code for it.
bool altKey(std::uint8_t b, KeyPress& key) {
  if (b == 0x7F || b == 0x08) {
    key = keys::kAltBackspace;
  } else if (b == 0x0D) {
    key = keys::kAltEnter;
  } else if (const std::optional<KeyPress> alt = keys::altCharacter(b)) {
    key = *alt;
  } else {
    return false;
  }
  return true;
}

// The key a modifyOtherKeys or CSI u report stands for: the character, as typed.
void reportedCharacter(int code, Modifiers m, std::deque<KeyPress>& out) {
  if (code <= 0 || code >= 128) return;
  auto b = static_cast<std::uint8_t>(code);
  if (m.ctrl && ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'))) b = b & 0x1F;
  if (m.alt) {
    KeyPress key;
    if (altKey(b, key)) out.push_back(key);
    return;
  }
  out.push_back(controlOrCharacter(b));
}

// The cursor keys by the final byte of their CSI and SS3 sequences.
struct FinalBlockKey {
  char final;
  Block key;
};
constexpr FinalBlockKey kFinalBlockKeys[] = {
    {'A', Block::up},   {'B', Block::down}, {'C', Block::right},
    {'D', Block::left}, {'H', Block::home}, {'F', Block::end},
};
std::optional<Block> cursorKey(char final) {
  for (const FinalBlockKey& row : kFinalBlockKeys) {
    if (row.final == final) return row.key;
  }
  return std::nullopt;
}

// rxvt's arrows with a modifier, by their lower-case final byte.
std::optional<Block> rxvtArrow(char final) {
  static constexpr Block kArrows[] = {Block::up, Block::down, Block::right, Block::left};
  if (final < 'a' || final > 'd') return std::nullopt;
  return kArrows[final - 'a'];
}

// The keys of "CSI number ~" (and rxvt's ^ $ @ forms): the cursor and editing block's, and the
// function keys' (`shifted`: the numbers rxvt sends for F3 to F10 with Shift).
struct NumberedBlockKey {
  int number;
  Block key;
};
constexpr NumberedBlockKey kNumberedBlockKeys[] = {
    {1, Block::home},   {2, Block::insert},   {3, Block::del},  {4, Block::end},
    {5, Block::pageUp}, {6, Block::pageDown}, {7, Block::home}, {8, Block::end},
};
// Every key of the block has a sequence: by its final byte or by its number.
static_assert(keys::namesEveryBlockKey(kFinalBlockKeys, kNumberedBlockKeys),
              "a key of the block without its sequence in kFinalBlockKeys or kNumberedBlockKeys");
struct NumberedFunctionKey {
  int number;
  int function;
  bool shifted = false;
};
constexpr NumberedFunctionKey kNumberedFunctionKeys[] = {
    {11, 1},       {12, 2},       {13, 3},       {14, 4},       {15, 5},
    {17, 6},       {18, 7},       {19, 8},       {20, 9},       {21, 10},
    {23, 11},      {24, 12},      {25, 3, true}, {26, 4, true}, {28, 5, true},
    {29, 6, true}, {31, 7, true}, {32, 8, true}, {33, 9, true}, {34, 10, true},
};

// The numbers of a CSI sequence's parameters, separated by ';': an empty one is 1, and what
// follows a ':' in one (a sub-parameter) is left out.
std::vector<int> numbers(std::string_view parameters) {
  std::vector<int> p;
  int value = 0;
  bool any = false;
  bool sub = false;
  for (char c : parameters) {
    if (c == ';') {
      p.push_back(any ? value : 1);
      value = 0;
      any = false;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (!sub && c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    }
  }
  if (!parameters.empty()) p.push_back(any ? value : 1);
  return p;
}

}  // namespace

KeyDecoder::Modifiers KeyDecoder::modifiers(int parameter, bool alt) const {
  if (parameter <= 1) return {heldShift_, alt || heldAlt_, heldCtrl_};
  const int bits = parameter - 1;
  return {(bits & 1) != 0, alt || (bits & 2) != 0 || (bits & 8) != 0, (bits & 4) != 0};
}

void KeyDecoder::feed(std::string_view bytes, Millis now) {
  if (bytes.empty()) return;
  if (pending_.empty()) pendingSince_ = now;
  pending_.append(bytes);
  decode(false);
  if (!pending_.empty() && pending_.size() <= bytes.size()) pendingSince_ = now;
}

void KeyDecoder::advance(Millis now) {
  if (!pending_.empty() && now >= deadline()) decode(true);
}

KeyDecoder::Millis KeyDecoder::deadline() const {
  if (pending_.empty()) return -1;
  return pendingSince_ + (pending_ == "\x1b" ? escapeDelay_ : kSequenceLimit);
}

KeyPress KeyDecoder::takeKey() {
  const KeyPress key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::clear() {
  keys_.clear();
  pending_.clear();
}

void KeyDecoder::decode(bool timedOut) {
  std::size_t done = 0;
  while (done < pending_.size()) {
    const std::size_t used = decodeOne(std::string_view(pending_).substr(done), timedOut);
    if (used == 0) break;
    done += used;
  }
  pending_.erase(0, done);
}

std::size_t KeyDecoder::decodeOne(std::string_view bytes, bool timedOut) {
  const auto b0 = static_cast<std::uint8_t>(bytes[0]);
  if (b0 != 0x1B) {
    if (b0 < 0x80) {
      push(controlOrCharacter(b0));
      return 1;
    }
    // A character of the locale's set: its code page 437 byte, if the PC has that glyph.
    // Bytes that are no character, and one cut short for good (nothing more came in time), are
    // a key that cannot be typed, and what follows them is read afresh.
    using Kind = GlyphSet::Typed::Kind;
    const GlyphSet::Typed typed = glyphs_.typed(bytes);
    if (typed.kind == Kind::incomplete && !timedOut) return 0;
    if (typed.kind == Kind::incomplete || typed.kind == Kind::malformed) {
      push({keys::kUntypable, 0});
      return typed.kind == Kind::incomplete ? bytes.size() : typed.length;
    }
    if (typed.kind == Kind::character) push({typed.character, 0});
    return typed.length;
  }
  if (bytes.size() == 1) {
    if (!timedOut) return 0;
    push(keys::kEsc);
    return 1;
  }
  const auto b1 = static_cast<std::uint8_t>(bytes[1]);
  if (b1 == '[') return decodeCsi(bytes, 2, false, timedOut);
  if (b1 == 'O') return decodeSs3(bytes, 2, false, timedOut);
  if (b1 == 0x1B) {
    // Esc Esc: rxvt's Alt in front of a sequence, or Esc pressed twice.
    if (bytes.size() == 2 && !timedOut) return 0;
    if (bytes.size() > 2 && (bytes[2] == '[' || bytes[2] == 'O')) {
      const std::size_t used = bytes[2] == '[' ? decodeCsi(bytes.substr(1), 2, true, timedOut)
                                               : decodeSs3(bytes.substr(1), 2, true, timedOut);
      return used == 0 ? 0 : used + 1;
    }
    push(keys::kEsc);
    return 1;
  }
  if (b1 == '\t') {
    push(keys::kShiftTab);  // on the Linux console
    return 2;
  }
  KeyPress key;
  if (altKey(b1, key)) {
    push(key);
    return 2;
  }
  push(keys::kEsc);
  return 1;
}

std::size_t KeyDecoder::decodeCsi(std::string_view bytes, std::size_t start, bool alt,
                                  bool timedOut) {
  std::size_t i = start;
  if (i < bytes.size() && bytes[i] == '[') {
    // The Linux console's F1 to F5: Esc [ [ A to E.
    if (i + 1 >= bytes.size()) return timedOut ? bytes.size() : 0;
    const char c = bytes[i + 1];
    if (c >= 'A' && c <= 'E') push(functionKey(c - 'A' + 1, modifiers(1, alt)));
    return i + 2;
  }
  while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
  const std::string_view parameters = bytes.substr(start, i - start);
  const bool privateParameters = !parameters.empty() && parameters[0] >= 0x3C;
  while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) {
    // rxvt ends Shift-Home and the like with '$'; replies only use it before a final byte.
    if (bytes[i] == '$' && !privateParameters) break;
    ++i;
  }
  if (i >= bytes.size()) return timedOut || i - start > 32 ? bytes.size() : 0;
  const auto final = static_cast<std::uint8_t>(bytes[i]);
  if (final < 0x40 || final > 0x7E) {
    if (final == '$') {
      csiKey(parameters, '$', alt);
      return i + 1;
    }
    return i;  // not a sequence after all: dropped up to the odd byte
  }
  if (!privateParameters && i == start + parameters.size()) {
    csiKey(parameters, static_cast<char>(final), alt);
  }
  return i + 1;
}

void KeyDecoder::csiKey(std::string_view parameters, char final, bool alt) {
  const std::vector<int> p = numbers(parameters);
  const int first = p.empty() ? 1 : p[0];
  const Modifiers m = modifiers(p.size() >= 2 ? p[1] : 1, alt);

  if (const std::optional<Block> key = cursorKey(final)) {
    push(navKey(*key, m));
    return;
  }
  if (const std::optional<Block> arrow = rxvtArrow(final)) {
    push(navKey(*arrow, modifiers(1, alt)));  // rxvt's Shift with an arrow: the plain arrow
    return;
  }
  switch (final) {
    case 'Z':
      push(keys::kShiftTab);
      return;
    case 'R':
      // A cursor position report (row;column) unless it is Shift/Ctrl/Alt-F3 (1;m).
      if (p.size() > 2) return;
      if (p.size() == 2 && (expectReport_ || first != 1)) {
        expectReport_ = false;
        reportSeen_ = true;
        return;
      }
      [[fallthrough]];
    case 'P':
    case 'Q':
    case 'S': {
      // F1 to F4, also in the old forms with the modifier as the only parameter.
      const Modifiers fm = p.size() == 1 && first > 1 ? modifiers(first, alt) : m;
      push(functionKey(final == 'P' ? 1 : final == 'Q' ? 2 : final == 'R' ? 3 : 4, fm));
      return;
    }
    case 'u':
      reportedCharacter(first, m, keys_);
      return;
    case '~':
    case '^':
    case '@':
    case '$':
      numberedKey(p, final, m);
      return;
    default:
      return;  // replies, mouse and focus reports, unknown keys
  }
}

void KeyDecoder::numberedKey(const std::vector<int>& p, char final, Modifiers m) {
  const int number = p.empty() ? 1 : p[0];
  if (number == 27) {
    if (p.size() >= 3) reportedCharacter(p[2], m, keys_);  // modifyOtherKeys
    return;
  }
  // rxvt marks Ctrl with '^', Shift with '$', both with '@'.
  Modifiers em = m;
  if (final == '^' || final == '@') em.ctrl = true;
  if (final == '$' || final == '@') em.shift = true;
  for (const NumberedBlockKey& key : kNumberedBlockKeys) {
    if (key.number == number) {
      push(navKey(key.key, em));
      return;
    }
  }
  for (const NumberedFunctionKey& key : kNumberedFunctionKeys) {
    if (key.number == number) {
      if (key.shifted) em.shift = true;
      push(functionKey(key.function, em));
      return;
    }
  }
  // 200~ / 201~ (paste markers) and anything unknown are no key.
}

std::size_t KeyDecoder::decodeSs3(std::string_view bytes, std::size_t start, bool alt,
                                  bool timedOut) {
  std::size_t i = start;
  int parameter = 0;
  while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
    parameter = parameter * 10 + (bytes[i] - '0');
    ++i;
  }
  if (i >= bytes.size()) return timedOut ? bytes.size() : 0;
  const Modifiers m = modifiers(parameter, alt);
  const char c = bytes[i];
  if (const std::optional<Block> key = cursorKey(c)) {
    push(navKey(*key, m));
    return i + 1;
  }
  if (const std::optional<Block> arrow = rxvtArrow(c)) {
    Modifiers cm = m;
    cm.ctrl = true;  // rxvt's Ctrl with an arrow
    push(navKey(*arrow, cm));
    return i + 1;
  }
  switch (c) {
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      push(functionKey(c - 'P' + 1, m));
      break;
    case 'M':
      push(keys::kEnter);  // keypad Enter
      break;
    default:
      if (c >= 'j' && c <= 'y') {
        // The keypad in application mode: * + , - . / and the digits.
        static constexpr char keypad[] = "*+,-./0123456789";
        push(controlOrCharacter(static_cast<std::uint8_t>(keypad[c - 'j'])));
      }
      break;
  }
  return i + 1;
}

}  // namespace platform
