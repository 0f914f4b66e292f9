#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"
#include "platform/terminal/glyph_set.h"

namespace platform {

// Turns the bytes a terminal sends for key presses (xterm, VT220, Linux console and rxvt
// sequences, with modifiers; characters in the locale's set, UTF-8 by default) into PC key
// presses: a code page 437 character code and the key's scan code. A glyph typed is its
// character, the house (U+2302) included: byte 127 is typed so, as 0x7F is Backspace. Bytes
// that are no character of the set (a byte that starts none, a character cut short) are one
// key that cannot be typed (keys::kUntypable) and the bytes after them are read afresh; a
// character the PC lacks is dropped. Terminal
// replies (cursor reports, device attributes, mode reports) and mouse, focus and paste markers are
// swallowed.
//
// A lone Esc is told from the start of a sequence by time: the caller passes the time of
// every read and asks for the keys once deadline() has passed. Pure: no clock, no I/O.
class KeyDecoder {
 public:
  using Millis = std::int64_t;
  static constexpr Millis kEscapeDelay = 25;     // after a lone Esc
  static constexpr Millis kSequenceLimit = 100;  // for the rest of a started sequence

  struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
  };

  explicit KeyDecoder(Millis escapeDelay = kEscapeDelay, GlyphSet glyphs = {})
      : escapeDelay_(escapeDelay), glyphs_(std::move(glyphs)) {}
  explicit KeyDecoder(GlyphSet glyphs) : KeyDecoder(kEscapeDelay, std::move(glyphs)) {}

  // Bytes read from the terminal at time `now`.
  void feed(std::string_view bytes, Millis now);
  // Time has reached `now`: a waiting lone Esc becomes the Esc key, a sequence that stopped
  // halfway is dropped.
  void advance(Millis now);
  // When advance() will decide what is waiting, or -1 when nothing waits.
  Millis deadline() const;

  bool hasKey() const { return !keys_.empty(); }
  KeyPress takeKey();
  // Forgets the keys and the bytes waiting.
  void clear();

  // The modifier keys held as the console reports them (the Linux console sends the same
  // sequence for Left and Ctrl-Left): they apply to the cursor and function keys of the next
  // bytes fed whose sequences carry no modifiers of their own.
  void setHeldModifiers(bool shift, bool ctrl, bool alt) {
    heldShift_ = shift;
    heldCtrl_ = ctrl;
    heldAlt_ = alt;
  }

  // A cursor position report is on its way (the answer to a request sent at the end): it is
  // swallowed even where it looks like Shift-F3, and cursorReportSeen() tells it came.
  void expectCursorReport() {
    expectReport_ = true;
    reportSeen_ = false;
  }
  bool cursorReportSeen() const { return reportSeen_; }

 private:
  void decode(bool timedOut);
  std::size_t decodeOne(std::string_view bytes, bool timedOut);
  std::size_t decodeCsi(std::string_view bytes, std::size_t start, bool alt, bool timedOut);
  std::size_t decodeSs3(std::string_view bytes, std::size_t start, bool alt, bool timedOut);
  void csiKey(std::string_view parameters, char final, bool alt);
  // The keys of "CSI number ~" and rxvt's ^ $ @ forms, and modifyOtherKeys' reports (27).
  void numberedKey(const std::vector<int>& parameters, char final, Modifiers m);
  // From the xterm modifier parameter (1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8, Meta taken as
  // Alt); with none, the modifiers held.
  Modifiers modifiers(int parameter, bool alt) const;
  void push(KeyPress key) { keys_.push_back(key); }

  Millis escapeDelay_;
  GlyphSet glyphs_;
  std::string pending_;
  Millis pendingSince_ = 0;
  std::deque<KeyPress> keys_;
  bool heldShift_ = false;
  bool heldCtrl_ = false;
  bool heldAlt_ = false;
  bool expectReport_ = false;
  bool reportSeen_ = false;
};

}  // namespace platform
