#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "support/named_keys.h"
#include "support/printers.h"

namespace {

using platform::KeyDecoder;
using platform::KeyPress;
using Keys = std::vector<KeyPress>;

// Everything the decoder gives for bytes arriving at once, after the Esc delay has passed.
Keys decodeAll(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.feed(bytes, 1000);
  decoder.advance(1000 + 1000);
  Keys keys;
  while (decoder.hasKey()) keys.push_back(decoder.takeKey());
  return keys;
}

std::string show(const Keys& keys) {
  std::string text;
  for (KeyPress k : keys)
    text += "{" + std::to_string(k.character) + "," + std::to_string(k.scanCode) + "}";
  return text;
}

struct DecodeCase {
  const char* what;
  std::string_view bytes;
  Keys keys;
};

using namespace std::string_view_literals;
const DecodeCase kSequences[] = {
    // Single bytes.
    {"letter", "a", {{'a', 30}}},
    {"capital", "Q", {{'Q', 16}}},
    {"digit and shifted digit", "1!", {{'1', 2}, {'!', 2}}},
    {"blank", " ", {{' ', 57}}},
    {"Enter", "\r", {{13, 28}}},
    {"Ctrl-J", "\n", {{10, 28}}},
    {"Tab", "\t", {{9, 15}}},
    {"Backspace as DEL and as BS", "\x7f\x08", {{8, 14}, {8, 14}}},
    {"Ctrl-C", "\x03", {{3, 46}}},
    {"Ctrl-A, Ctrl-Z", "\x01\x1a", {{1, 30}, {26, 44}}},
    {"Ctrl-T (the keys' labels)", "\x14", {{20, 20}}},
    {"Ctrl-\\ and Ctrl-] (the editor's right and left)", "\x1c\x1d", {{28, 43}, {29, 27}}},
    {"Ctrl-^ Ctrl-_", "\x1e\x1f", {{30, 7}, {31, 12}}},
    {"Ctrl-2", "\0"sv, {{0, 3}}},
    {"lone Esc", "\x1b", {{27, 1}}},
    // Cursor block, xterm and VT220 forms.
    {"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", {{0, 72}, {0, 80}, {0, 77}, {0, 75}}},
    {"arrows SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", {{0, 72}, {0, 80}, {0, 77}, {0, 75}}},
    {"Home End", "\x1b[H\x1b[F\x1bOH\x1bOF", {{0, 71}, {0, 79}, {0, 71}, {0, 79}}},
    {"Home End VT220 and rxvt",
     "\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
     {{0, 71}, {0, 79}, {0, 71}, {0, 79}}},
    {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {{0, 82}, {0, 83}, {0, 73}, {0, 81}}},
    // Modifiers: m = 1 + Shift 1 + Alt 2 + Ctrl 4.
    {"Ctrl-Left Ctrl-Right", "\x1b[1;5D\x1b[1;5C", {{0, 115}, {0, 116}}},
    {"Ctrl-Home Ctrl-End", "\x1b[1;5H\x1b[1;5F", {{0, 119}, {0, 117}}},
    {"Ctrl-PgUp Ctrl-PgDn", "\x1b[5;5~\x1b[6;5~", {{0, 132}, {0, 118}}},
    {"Ctrl-Up Ctrl-Down Ctrl-Ins Ctrl-Del",
     "\x1b[1;5A\x1b[1;5B\x1b[2;5~\x1b[3;5~",
     {{0, 141}, {0, 145}, {0, 146}, {0, 147}}},
    {"Alt with the cursor block",
     "\x1b[1;3A\x1b[1;3D\x1b[1;3H\x1b[3;3~",
     {{0, 152}, {0, 155}, {0, 151}, {0, 163}}},
    {"Alt goes before Ctrl, Ctrl before Shift",
     "\x1b[1;7D\x1b[1;6D\x1b[1;2D",
     {{0, 155}, {0, 115}, {0, 75}}},
    {"modifier in SS3", "\x1bO5D", {{0, 115}}},
    // xterm's Meta (8) counts as Alt: Meta alone, and Meta with Ctrl (Alt before Ctrl).
    {"Meta with the cursor block", "\x1b[1;9D\x1b[1;13C", {{0, 155}, {0, 157}}},
    // Function keys.
    {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {{0, 59}, {0, 60}, {0, 61}, {0, 62}}},
    {"F1-F4 rxvt", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {{0, 59}, {0, 60}, {0, 61}, {0, 62}}},
    {"F1-F5 Linux console",
     "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
     {{0, 59}, {0, 60}, {0, 61}, {0, 62}, {0, 63}}},
    {"F5-F10",
     "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
     {{0, 63}, {0, 64}, {0, 65}, {0, 66}, {0, 67}, {0, 68}}},
    {"F11 F12", "\x1b[23~\x1b[24~", {{0, 133}, {0, 134}}},
    {"Shift Ctrl Alt F1", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", {{0, 84}, {0, 94}, {0, 104}}},
    {"Shift-F3 old form", "\x1b[2R\x1bO2R", {{0, 86}, {0, 86}}},
    {"Shift-F3 xterm form", "\x1b[1;2R", {{0, 86}}},
    {"Ctrl-F10 Alt-F5", "\x1b[21;5~\x1b[15;3~", {{0, 103}, {0, 108}}},
    {"Shift Ctrl Alt F12", "\x1b[24;2~\x1b[24;5~\x1b[24;3~", {{0, 136}, {0, 138}, {0, 140}}},
    {"rxvt Shift-F3 .. Shift-F10", "\x1b[25~\x1b[29~\x1b[34~", {{0, 86}, {0, 89}, {0, 93}}},
    // Tab and Alt.
    {"Shift-Tab xterm and Linux", "\x1b[Z\x1b\t", {{0, 15}, {0, 15}}},
    {"Alt letters",
     "\x1bq\x1b"
     "A\x1bm",
     {{0, 16}, {0, 30}, {0, 50}}},
    {"Alt digits minus equals",
     "\x1b\x31\x1b\x39\x1b\x30\x1b-\x1b=",
     {{0, 120}, {0, 128}, {0, 129}, {0, 130}, {0, 131}}},
    {"Alt-Backspace", "\x1b\x7f", {{0, 14}}},
    {"Alt-Enter", "\x1b\r", {{0, 28}}},
    {"rxvt Alt prefix", "\x1b\x1b[D", {{0, 155}}},
    {"rxvt Shift arrows and Ctrl arrows", "\x1b[a\x1bOd\x1bOc", {{0, 72}, {0, 115}, {0, 116}}},
    {"rxvt Ctrl-Home Shift-End Ctrl-Shift-Del",
     "\x1b[7^\x1b[8$\x1b[3@",
     {{0, 119}, {0, 79}, {0, 147}}},
    {"keypad Enter and digits", "\x1bOM\x1bOp\x1bOy", {{13, 28}, {'0', 11}, {'9', 10}}},
    {"Esc pressed twice", "\x1b\x1b", {{27, 1}, {27, 1}}},
    // Characters typed in UTF-8 arrive as code page 437.
    {"Finnish letters", "\xc3\xa4\xc3\xb6\xc3\x84", {{0x84, 0}, {0x94, 0}, {0x8E, 0}}},
    {"box drawing", "\xe2\x95\x94", {{0xC9, 0}}},
    {"a character the PC does not have", "\xe2\x82\xac", {}},
    // Bytes that are no UTF-8 character are a key that cannot be typed (253, which the
    // editor takes without typing it), and what follows is read afresh.
    {"a lead byte cut short by ASCII",
     "a\xc3.txt",
     {{'a', 30}, {253, 0}, {'.', 52}, {'t', 20}, {'x', 45}, {'t', 20}}},
    {"a lead byte cut short by another lead",
     "g\xc3\xc3\xa4.",
     {{'g', 34}, {253, 0}, {0x84, 0}, {'.', 52}}},
    {"three bytes cut short after two", "\xe2\x95x", {{253, 0}, {'x', 45}}},
    {"a lone continuation byte",
     "\x80"
     "a",
     {{253, 0}, {'a', 30}}},
    {"an overlong slash", "\xc0\xaf", {{253, 0}, {253, 0}}},
    {"an overlong three-byte form", "\xe0\x80\xaf", {{253, 0}, {253, 0}, {253, 0}}},
    {"a surrogate", "\xed\xa0\x80", {{253, 0}, {253, 0}, {253, 0}}},
    {"beyond Unicode", "\xf4\x90\x80\x80", {{253, 0}, {253, 0}, {253, 0}, {253, 0}}},
    {"a byte no UTF-8 has", "\xff\xc3\xa4", {{253, 0}, {0x84, 0}}},
    {"a character cut short at the end of the input", "a\xe2\x95", {{'a', 30}, {253, 0}}},
    {"the house is character 127; DEL stays Backspace", "\xe2\x8c\x82\x7f", {{127, 0}, {8, 14}}},
    // Replies and reports are swallowed.
    {"cursor position report", "\x1b[12;40R", {}},
    {"device attributes", "\x1b[?62;1;6c", {}},
    {"mode report", "\x1b[?2026;2$y", {}},
    {"SGR mouse", "\x1b[<0;10;5M", {}},
    {"focus", "\x1b[I\x1b[O", {}},
    {"paste markers around text", "\x1b[200~ab\x1b[201~", {{'a', 30}, {'b', 48}}},
    {"modifyOtherKeys Ctrl-A and CSI u", "\x1b[27;5;97~\x1b[99;5u", {{1, 30}, {3, 46}}},
    {"unknown sequence then a key", "\x1b[99~x", {{'x', 45}}},
};

TEST(KeyDecoder, SequencesBecomePcKeys) {
  for (const DecodeCase& c : kSequences) {
    EXPECT_EQ(show(decodeAll(c.bytes)), show(c.keys)) << c.what;
  }
}

// A key named for the program has its sequence here (and in the decoder), or is one that no
// terminal sends.
TEST(KeyDecoder, MakesEveryNamedKeyATerminalSends) {
  const testing_support::KeyNotMade cannot[] = {
      {platform::keys::kCtrlBackspace, "a terminal sends Backspace's byte with Ctrl too"},
      {platform::keys::kCtrlTab, "a terminal sends Tab's byte with Ctrl too"},
      {platform::keys::kCtrlPrintScreen, "a terminal sends nothing for Print Screen"},
      {platform::keys::kCtrlBreak, "a terminal sends nothing for Break (Ctrl-C is the break key)"},
  };
  Keys made;
  for (const DecodeCase& c : kSequences) {
    const Keys keys = decodeAll(c.bytes);
    made.insert(made.end(), keys.begin(), keys.end());
  }
  EXPECT_EQ(testing_support::namedKeysAmiss(made, cannot), std::vector<std::string>{});
}

// Every glyph of 127 and the upper half typed as UTF-8 comes back as its byte.
TEST(KeyDecoder, TypedGlyphsGiveTheirCodePage437Byte) {
  for (int b = 0x7F; b <= 0xFF; ++b) {
    const Keys keys = decodeAll(platform::cp437Glyph(static_cast<std::uint8_t>(b)));
    ASSERT_EQ(keys.size(), 1u) << b;
    EXPECT_EQ(keys[0].character, b);
  }
}

// Time tells a lone Esc from the start of a sequence.
TEST(KeyDecoder, LoneEscIsToldFromASequenceByTime) {
  KeyDecoder decoder(25);
  decoder.feed("\x1b", 100);
  EXPECT_FALSE(decoder.hasKey());
  EXPECT_EQ(decoder.deadline(), 125);
  decoder.advance(124);
  EXPECT_FALSE(decoder.hasKey());
  decoder.feed("[A", 110);  // the rest of the sequence in a later read, in time
  ASSERT_TRUE(decoder.hasKey());
  EXPECT_EQ(decoder.takeKey(), (KeyPress{0, 72}));
  EXPECT_EQ(decoder.deadline(), -1);

  decoder.feed("\x1b", 200);
  decoder.advance(225);
  ASSERT_TRUE(decoder.hasKey());
  EXPECT_EQ(decoder.takeKey(), (KeyPress{27, 1}));
  decoder.feed("x", 300);  // after the delay: a key of its own, not Alt-X
  EXPECT_EQ(decoder.takeKey(), (KeyPress{'x', 45}));

  // A sequence that stops halfway is dropped after its limit, and what follows decodes.
  decoder.feed("\x1b[1;", 400);
  decoder.advance(450);
  EXPECT_FALSE(decoder.hasKey());
  EXPECT_EQ(decoder.deadline(), 400 + KeyDecoder::kSequenceLimit);
  decoder.advance(500);
  EXPECT_FALSE(decoder.hasKey());
  EXPECT_EQ(decoder.deadline(), -1);
  decoder.feed("z", 510);
  EXPECT_EQ(decoder.takeKey(), (KeyPress{'z', 44}));
}

TEST(KeyDecoder, SplitUtf8AndClear) {
  KeyDecoder decoder;
  decoder.feed("\xc3", 0);
  EXPECT_FALSE(decoder.hasKey());
  decoder.feed("\xa4", 1);
  EXPECT_EQ(decoder.takeKey(), (KeyPress{0x84, 0}));
  decoder.feed("ab\x1b", 2);
  decoder.clear();
  EXPECT_FALSE(decoder.hasKey());
  EXPECT_EQ(decoder.deadline(), -1);
}

// The Linux console sends Left for Ctrl-Left too: the modifiers it reports held apply to keys
// whose sequences carry none, never to characters or to sequences with their own.
TEST(KeyDecoder, HeldModifiersOfTheLinuxConsole) {
  struct Held {
    bool shift, ctrl, alt;
    std::string_view bytes;
    Keys keys;
  };
  const Held cases[] = {
      {false, true, false, "\x1b[D\x1b[C\x1b[1~\x1b[4~", {{0, 115}, {0, 116}, {0, 119}, {0, 117}}},
      {false, true, false, "\x1b[5~\x1b[6~", {{0, 132}, {0, 118}}},
      {false, false, true, "\x1b[A", {{0, 152}}},
      {true, false, false, "\x1b[[A\x1b[D", {{0, 84}, {0, 75}}},
      {false, true, false, "b", {{'b', 48}}},
      {false, true, false, "\x1b[1;3D", {{0, 155}}},
  };
  for (const Held& c : cases) {
    KeyDecoder decoder;
    decoder.setHeldModifiers(c.shift, c.ctrl, c.alt);
    decoder.feed(c.bytes, 0);
    Keys keys;
    while (decoder.hasKey()) keys.push_back(decoder.takeKey());
    EXPECT_EQ(show(keys), show(c.keys)) << c.bytes;
  }
}

// At the end a cursor position request marks the end of the replies: its report, which
// looks like Shift-F3, is swallowed and noticed.
TEST(KeyDecoder, ExpectedCursorReportIsSwallowed) {
  KeyDecoder decoder;
  decoder.expectCursorReport();
  decoder.feed("q\x1b[1;2R", 0);
  EXPECT_TRUE(decoder.cursorReportSeen());
  EXPECT_EQ(decoder.takeKey(), (KeyPress{'q', 16}));
  EXPECT_FALSE(decoder.hasKey());
  decoder.feed("\x1b[1;2R", 1);  // no report expected now: Shift-F3
  EXPECT_EQ(decoder.takeKey(), (KeyPress{0, 86}));
}

}  // namespace
