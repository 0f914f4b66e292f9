#include "platform/terminal/key_decoder.h"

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
  if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) {
    key = keys::altKey(static_cast<char>(b));
  } else if (b >= '0' && b <= '9') {
    key = keys::altDigit(static_cast<char>(b));
  } else if (b == '-') {
    key = keys::kAltMinus;
  } else if (b == '=') {
    key = keys::kAltEquals;
  } else if (b == 0x7F || b == 0x08) {
    key = keys::kAltBackspace;
  } else if (b == 0x0D) {
    key = keys::kAltEnter;
  } else if (b > 0x20 && b < 0x7F && keys::scanCodeOf(b) != 0) {
    key = keys::altKey(static_cast<char>(b));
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
  const int first = p.empty() ? 1 : p[0];
  const Modifiers m = modifiers(p.size() >= 2 ? p[1] : 1, alt);

  switch (final) {
    case 'A':
      push(navKey(Block::up, m));
      return;
    case 'B':
      push(navKey(Block::down, m));
      return;
    case 'C':
      push(navKey(Block::right, m));
      return;
    case 'D':
      push(navKey(Block::left, m));
      return;
    case 'H':
      push(navKey(Block::home, m));
      return;
    case 'F':
      push(navKey(Block::end, m));
      return;
    case 'a':
    case 'b':
    case 'c':
    case 'd': {
      // rxvt's Shift with an arrow: the plain arrow.
      static constexpr Block arrows[] = {Block::up, Block::down, Block::right, Block::left};
      push(navKey(arrows[final - 'a'], modifiers(1, alt)));
      return;
    }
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
    case '$': {
      Modifiers em = m;
      if (final == '^' || final == '@') em.ctrl = true;
      if (final == '$' || final == '@') em.shift = true;
      switch (first) {
        case 1:
        case 7:
          push(navKey(Block::home, em));
          return;
        case 2:
          push(navKey(Block::insert, em));
          return;
        case 3:
          push(navKey(Block::del, em));
          return;
        case 4:
        case 8:
          push(navKey(Block::end, em));
          return;
        case 5:
          push(navKey(Block::pageUp, em));
          return;
        case 6:
          push(navKey(Block::pageDown, em));
          return;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
          push(functionKey(first - 10, em));
          return;
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
          push(functionKey(first - 11, em));
          return;
        case 23:
        case 24:
          push(functionKey(first - 12, em));
          return;
        case 27:
          if (p.size() >= 3) reportedCharacter(p[2], m, keys_);
          return;
        default:
          break;
      }
      // rxvt's Shift-F3 to Shift-F10.
      static constexpr int shiftedF[] = {25, 26, 28, 29, 31, 32, 33, 34};
      for (int k = 0; k < 8; ++k) {
        if (first == shiftedF[k]) {
          em.shift = true;
          push(functionKey(3 + k, em));
        }
      }
      return;  // 200~ / 201~ (paste markers) and anything unknown
    }
    default:
      return;  // replies, mouse and focus reports, unknown keys
  }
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
  switch (c) {
    case 'A':
      push(navKey(Block::up, m));
      break;
    case 'B':
      push(navKey(Block::down, m));
      break;
    case 'C':
      push(navKey(Block::right, m));
      break;
    case 'D':
      push(navKey(Block::left, m));
      break;
    case 'H':
      push(navKey(Block::home, m));
      break;
    case 'F':
      push(navKey(Block::end, m));
      break;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      push(functionKey(c - 'P' + 1, m));
      break;
    case 'a':
    case 'b':
    case 'c':
    case 'd': {
      // rxvt's Ctrl with an arrow.
      static constexpr Block arrows[] = {Block::up, Block::down, Block::right, Block::left};
      Modifiers cm = m;
      cm.ctrl = true;
      push(navKey(arrows[c - 'a'], cm));
      break;
    }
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
