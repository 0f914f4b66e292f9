#include "console/number_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "console/number_text_model.h"
#include "runtime/bit_pattern.h"
#include "runtime/message_table.h"
#include "support/screen_rig.h"
#include "support/test_host.h"

namespace error = runtime::error;

namespace {

namespace number_text = console::number_text;
using console::ParsedNumber;

// The print item: the text and its one trailing blank.
std::string item(float x) { return number_text::format(x) + " "; }

std::uint32_t bitsOf(float x) { return runtime::bitPattern<std::uint32_t>(x); }

TEST(NumberTextFormat, PrintsTheTableOfValues) {
  struct Case {
    float value;
    const char* printed;
  };
  const Case cases[] = {
      {0.0f, " 0 "},
      {1.0f, " 1 "},
      {10.0f, " 10 "},
      {12.0f, " 12 "},
      {-3.0f, "-3 "},
      {0.5f, " .5 "},
      {-0.5f, "-.5 "},
      {2.5f, " 2.5 "},
      {123.456f, " 123.456 "},
      {1234567.0f, " 1234567 "},
      {12345678.0f, " 1.234568E+07 "},
      {10000000.0f, " 1E+07 "},
      {16777216.0f, " 1.677722E+07 "},
      {99999999.0f, " 1E+08 "},  // stored as 100000000
      {1E+20f, " 1E+20 "},
      {1.0f / 3.0f, " .3333333 "},
      {2.0f / 3.0f, " .6666667 "},
      {0.1f, " .1 "},
      {0.0000001f, " .0000001 "},
      {0.00000015f, " 1.5E-07 "},
      {0.00000001f, " 1E-08 "},
      {0.01234567f, " 1.234567E-02 "},
      // Stored as 99999.9921875: the eighth significant digit is 2, so nothing rounds up.
      {99999.99f, " 99999.99 "},
      {FLT_MAX, " 3.402823E+38 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "value=" << c.value);
    EXPECT_EQ(item(c.value), c.printed);
  }
}

TEST(NumberTextFormat, SignPositionAndEdgesOfTheNotations) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {-0.0f, " 0"},  // negative zero has a blank sign position
      {4.5f, " 4.5"},
      {-FLT_MAX, "-3.402823E+38"},  // the longest text: 13 characters
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      {FLT_MIN, " 1.175494E-38"},
      {1000000.0f, " 1000000"},
      {9999999.0f, " 9999999"},
      {9999999.5f, " 1E+07"},       // the carry out of the first digit adds a place
      {0.99999994f, " .9999999"},   // the largest single below 1
      {9.9999997e-7f, " .000001"},  // 9.999999|97...: the carry turns it plain
      {1234568.5f, " 1234569"},     // an exact half rounds up, not to even
      {0.0000012f, " .0000012"},    // D = 12, e = -7: still plain
      {0.00000012f, " 1.2E-07"},    // e = -8
      {0.000001f, " .000001"},
      {0.25f, " .25"},
      {-123.5f, "-123.5"},
      {601.0f, " 601"},
      {3.0e-39f, " 3.000001E-39"},  // subnormal: 3.0000006E-39
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "value=" << c.value);
    EXPECT_EQ(number_text::format(c.value), c.text);
  }
}

TEST(NumberTextFormat, WholeNumbersPrintAsTheirDigits) {
  for (int n = -70000; n <= 70000; ++n) {
    const std::string expected = n < 0 ? std::to_string(n) : " " + std::to_string(n);
    ASSERT_EQ(number_text::format(static_cast<float>(n)), expected);
  }
}

// The screen at 80 x 50, cleared.
struct ScreenRig : testing_support::ScreenRig {
  ScreenRig() {
    screen.setSize(80, 50);
    screen.clear();
  }
};

TEST(NumberTextPrint, PrintsTheTextAndOneBlankAsOneItem) {
  ScreenRig s;
  number_text::printNumber(s.screen, 10.0f, false);
  s.screen.printItem("kappaletta lauseita");
  s.screen.endLine();
  EXPECT_EQ(s.row(1), " 10 kappaletta lauseita");
  number_text::printNumber(s.screen, -2.5f, true);
  EXPECT_EQ(s.row(2), "-2.5");
  EXPECT_EQ(s.screen.cursorRow(), 3);
  EXPECT_EQ(s.screen.cursorColumn(), 1);
}

TEST(NumberTextPrint, AnItemThatDoesNotFitMovesToTheNextRowWhole) {
  struct Case {
    int filled;  // columns already used on the row
    bool moves;
  };
  // " 12 " is four characters: it fits into columns 77 to 80, not into 78 to 80.
  const Case cases[] = {{76, false}, {77, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "filled=" << c.filled);
    ScreenRig s;
    const std::string before(static_cast<std::size_t>(c.filled), 'x');
    s.screen.printItem(before);
    number_text::printNumber(s.screen, 12.0f, false);
    if (c.moves) {
      EXPECT_EQ(s.row(1), before);
      EXPECT_EQ(s.row(2), " 12");
      EXPECT_EQ(s.screen.cursorRow(), 2);
      EXPECT_EQ(s.screen.cursorColumn(), 5);  // the blank was printed too
    } else {
      EXPECT_EQ(s.row(1), before + " 12");
      EXPECT_EQ(s.row(2), "");
    }
  }
}

struct ReadCase {
  const char* typed;
  float value;
  std::size_t end;
  std::size_t terminator;
};

void expectReads(const ReadCase& c) {
  SCOPED_TRACE(testing::Message() << "typed=" << testing::PrintToString(std::string(c.typed)));
  const ParsedNumber r = number_text::read(c.typed, 0);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(bitsOf(r.value), bitsOf(c.value)) << r.value << " instead of " << c.value;
  EXPECT_EQ(r.end, c.end);
  EXPECT_EQ(r.terminator, c.terminator);
}

TEST(NumberTextRead, ReadsTheTableOfAnswers) {
  const ReadCase cases[] = {
      {"10", 10.0f, 2, 2},      {"  2.5", 2.5f, 5, 5}, {"1e3", 1000.0f, 3, 3},
      {"1 000", 1000.0f, 5, 5}, {".5", 0.5f, 2, 2},    {"5.", 5.0f, 2, 2},
      {"1D2", 100.0f, 3, 3},    {"-0", -0.0f, 2, 2},   {"", 0.0f, 0, 0},
      {"12%", 12.0f, 3, 3},     {"&H1F", 31.0f, 4, 4}, {"12abc", 12.0f, 2, 2},
      {"12,5", 12.0f, 2, 2},    {"1.2.3", 1.2f, 3, 3},
  };
  for (const ReadCase& c : cases) expectReads(c);
  EXPECT_EQ(number_text::format(number_text::read("-0", 0).value), " 0");
}

TEST(NumberTextRead, DecimalNumbers) {
  const ReadCase cases[] = {
      {"1 2", 12.0f, 3, 3},
      {"- 5", -5.0f, 3, 3},
      {"+7", 7.0f, 2, 2},
      {"1E", 1.0f, 2, 2},  // an exponent letter without digits is exponent 0
      {"1E+", 1.0f, 3, 3},
      {"1e-3", 0.001f, 4, 4},
      {"2.5 E 2", 250.0f, 7, 7},
      {"1d-2", 0.01f, 4, 4},
      {"1E-50", 0.0f, 5, 5},  // too small: 0 without error
      {"1E-45", std::numeric_limits<float>::denorm_min(), 5, 5},
      {"3.402823E+38", 3.402823E+38f, 12, 12},
      {"3.4028235E+38", FLT_MAX, 13, 13},
      {"000000000000000000000012", 12.0f, 24, 24},  // leading zeros are not significant
      {"0.000000000000000000000000000000000000000000001", std::numeric_limits<float>::denorm_min(),
       47, 47},
      {"1234567890123456789012", 1.23456789012345678e21f, 22, 22},
      {"\t\n 42 \t\n", 42.0f, 8, 8},
      {"42\r", 42.0f, 3, 3},  // the reader looks through a CR behind the number
      {"-", -0.0f, 1, 1},     // a lone sign or point is 0
      {".", 0.0f, 1, 1},
      {"..5", 0.0f, 2, 2},  // a second point without digits before it is passed
      {"5..", 5.0f, 2, 2},
      {"12!", 12.0f, 3, 3},
      {"12 #  x", 12.0f, 4, 6},
      {"32767%", 32767.0f, 6, 6},
      {"-32768%", -32768.0f, 7, 7},
      {"-2147483648&", -2147483648.0f, 12, 12},
      {"2147483647&", 2147483648.0f, 11, 11},
      {"12 %", 12.0f, 4, 4},
      {"7 ,", 7.0f, 2, 2},
  };
  for (const ReadCase& c : cases) expectReads(c);
}

TEST(NumberTextRead, KeepsEighteenSignificantDigits) {
  // 9007199791611905 is odd, halfway between two doubles, and the even one of them lies halfway
  // between two singles: read exactly, it goes to the even double and on to the even single
  // 2^53. A 1 behind it in the 18th digit survives extended precision and tips both roundings
  // upward; as the 19th digit it is dropped.
  const ReadCase cases[] = {
      {"9007199791611905", 9007199254740992.0f, 16, 16},
      {"9007199791611905.01", 9007200328482816.0f, 19, 19},
      {"9007199791611905.001", 9007199254740992.0f, 20, 20},
      {"90071997916119050001E-4", 9007199254740992.0f, 23, 23},  // dropped digits move the point
      {"9007199791611905001E-3", 9007199254740992.0f, 22, 22},
      // 16777217 lies halfway between two singles; a tail too small to survive the rounding to
      // double is lost, a larger one tips the value upward.
      {"16777217", 16777216.0f, 8, 8},
      {"16777217.000000001", 16777216.0f, 18, 18},
      {"16777217.00000001", 16777218.0f, 17, 17},
  };
  for (const ReadCase& c : cases) expectReads(c);
}

// Where long double has a 64-bit significand (x86), the C library's reading through it, then
// to double, then to single, is the reading the program has always given there.
bool extendedLibraryAtHand() { return std::numeric_limits<long double>::digits == 64; }
float throughExtendedLibrary(const char* text) {
  return static_cast<float>(static_cast<double>(std::strtold(text, nullptr)));
}

// Numbers whose single depends on the precision that reading rounds through: next to a
// midpoint between two doubles that lies beside a midpoint between two singles, or next to a
// midpoint between two singles (make_number_text_cases.py beside this file found them). The
// bits of infinity stand for an overflow.
struct RoundingCase {
  const char* typed;
  std::uint32_t bits;
  const char* printed;
};
constexpr RoundingCase kRoundingCases[] = {
#include "console/number_text_cases.inc"
};

TEST(NumberTextRead, RoundsTo64BitsThenToDoubleThenToSingleOnEveryMachine) {
  for (const RoundingCase& c : kRoundingCases) {
    SCOPED_TRACE(testing::Message() << "typed=" << c.typed);
    const ParsedNumber r = number_text::read(c.typed, 0);
    if ((c.bits & 0x7FFFFFFFu) == 0x7F800000u) {
      EXPECT_EQ(r.error, error::overflow);
    } else {
      EXPECT_EQ(r.error, 0);
      EXPECT_EQ(bitsOf(r.value), c.bits) << std::hex << bitsOf(r.value) << " instead of " << c.bits;
      EXPECT_EQ(r.terminator, std::strlen(c.typed));
      EXPECT_EQ(number_text::format(r.value), c.printed);
    }
    if (extendedLibraryAtHand()) {
      EXPECT_EQ(bitsOf(throughExtendedLibrary(c.typed)), c.bits);
    }
  }
}

// A decimal number of some shape: digits with or without a point, an exponent or none, and
// sometimes the digits of a midpoint between two singles (where reading through double ties).
// `plain` is the same number in the C library's syntax, for a text of at most 18 significant
// digits; `typed` may have blanks inside, a "D" or a lower-case letter.
struct DecimalText {
  std::string plain;
  std::string typed;
  bool libraryReadsTheSame = false;
};

DecimalText randomDecimal(std::mt19937& random) {
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  DecimalText text;
  if (below(3) == 0) {
    // 18 significant digits of a midpoint between two singles, the last digit moved a little.
    const auto bits = static_cast<std::uint32_t>(random() % 0x7F7FFFFFu);
    const float low = runtime::bitPattern<float>(bits);
    const float high = runtime::bitPattern<float>(bits + 1);
    const double middle = (static_cast<double>(low) + static_cast<double>(high)) / 2;
    std::array<char, 40> digits{};
    std::snprintf(digits.data(), digits.size(), "%.17e", middle);
    std::string written = digits.data();
    const std::size_t last = written.find('e') - 1;
    written[last] = static_cast<char>('0' + (written[last] - '0' + 10 + below(5) - 2) % 10);
    text.plain = written;
  } else {
    const int count = 1 + below(below(4) == 0 ? 30 : 18);
    std::string digits(static_cast<std::size_t>(below(4) == 0 ? below(4) : 0), '0');
    for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + below(10));
    const int pointAt = below(3) == 0 ? -1 : below(static_cast<int>(digits.size()) + 1);
    if (pointAt >= 0) digits.insert(static_cast<std::size_t>(pointAt), 1, '.');
    text.plain = (below(5) == 0 ? "-" : "") + digits;
    const int shape = below(10);
    if (shape < 5) {
      text.plain += "E" + std::to_string(below(120) - 70);
    } else if (shape < 8) {
      text.plain += "E" + std::to_string(below(760) - 380);
    }
  }
  const std::size_t significant = text.plain.find_first_of("123456789");
  std::size_t digitsAfter = 0;
  for (std::size_t i = significant;
       i < text.plain.size() && text.plain[i] != 'E' && text.plain[i] != 'e'; ++i) {
    if (text.plain[i] != '.') ++digitsAfter;
  }
  text.libraryReadsTheSame = significant == std::string::npos || digitsAfter <= 18;

  for (char c : text.plain) {
    if (c == 'E' || c == 'e') c = "EeDd"[below(4)];
    text.typed += c;
    if (below(12) == 0) text.typed += " \t\r\n"[below(4)];
  }
  return text;
}

TEST(NumberTextProperty, DecimalNumbersReadAsTheExactModelSays) {
  std::mt19937 random(28);
  int overflows = 0;
  for (int n = 0; n < 20000; ++n) {
    const DecimalText text = randomDecimal(random);
    SCOPED_TRACE(testing::Message() << "typed=" << testing::PrintToString(text.typed));
    const number_text_model::Expected expected = number_text_model::read(text.typed, 0);
    const ParsedNumber r = number_text::read(text.typed, 0);
    ASSERT_TRUE(expected.decimal);
    if (expected.overflow) {
      ++overflows;
      ASSERT_EQ(r.error, error::overflow);
      if (extendedLibraryAtHand() && text.libraryReadsTheSame) {
        ASSERT_TRUE(std::isinf(throughExtendedLibrary(text.plain.c_str())));
      }
      continue;
    }
    ASSERT_EQ(r.error, 0);
    ASSERT_EQ(r.terminator, text.typed.size());
    ASSERT_EQ(bitsOf(r.value), bitsOf(expected.value))
        << r.value << " instead of " << expected.value;
    if (extendedLibraryAtHand() && text.libraryReadsTheSame) {
      ASSERT_EQ(bitsOf(throughExtendedLibrary(text.plain.c_str())), bitsOf(r.value));
    }
  }
  // The shapes reach beyond the singles too.
  EXPECT_GT(overflows, 1000);
}

TEST(NumberTextRead, PrefixedWholeNumbers) {
  const ReadCase cases[] = {
      {"&HFFFF", -1.0f, 6, 6},
      {"&HFFFF&", 65535.0f, 7, 7},
      {"&H8000", -32768.0f, 6, 6},
      {"&H7FFF", 32767.0f, 6, 6},
      {"&H1F", 31.0f, 4, 4},
      {"&h1f", 31.0f, 4, 4},
      {"&17", 15.0f, 3, 3},
      {"&O17", 15.0f, 4, 4},
      {"&o17", 15.0f, 4, 4},
      {"&H10000", 65536.0f, 7, 7},
      {"&HFFFFFFFF", -1.0f, 10, 10},
      {"&H7FFFFFFF", 2147483648.0f, 10, 10},
      {"&H-1", -1.0f, 4, 4},
      {"&H-8000", -32768.0f, 7, 7},
      {"&-17", -15.0f, 4, 4},
      {"&", 0.0f, 1, 1},
      {"&H", 0.0f, 2, 2},
      {"&8", 0.0f, 1, 1},  // not an octal digit
      {"&H1G", 1.0f, 3, 3},
      {"&H 1F", 0.0f, 2, 3},    // no blanks inside a prefixed number
      {"&H1F %", 31.0f, 4, 5},  // nor before its suffix
      {"&HFFFF%", -1.0f, 7, 7},
      {"&H1F!", 31.0f, 5, 5},
      {"  &H1F  ", 31.0f, 6, 8},
  };
  for (const ReadCase& c : cases) expectReads(c);
}

TEST(NumberTextRead, ReportsOverflowAndTypeMismatch) {
  struct Case {
    const char* typed;
    int error;
  };
  const Case cases[] = {
      {"3.5E38", error::overflow},
      {"1E39", error::overflow},
      {"-1E39", error::overflow},
      {"1e309", error::overflow},  // beyond the largest double as well
      {"1E99999999999", error::overflow},
      {"99999999999999999999999999999999999999999", error::overflow},
      {"&H100000000", error::overflow},  // needs more than 32 bits
      {"&777777777777", error::overflow},
      {"1.5%", error::typeMismatch},
      {"12.%", error::typeMismatch},
      {"1E2%", error::typeMismatch},
      {"32768%", error::typeMismatch},
      {"-32769%", error::typeMismatch},
      {"2147483648&", error::typeMismatch},
      {"1.5&", error::typeMismatch},
      {"&H10000%", error::typeMismatch},
      {"1E39%", error::overflow},  // the value is read before the suffix
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "typed=" << c.typed);
    EXPECT_EQ(number_text::read(c.typed, 0).error, c.error);
  }
}

TEST(NumberTextRead, StartsAtTheGivenPosition) {
  const ParsedNumber r = number_text::read("abc, 12 ,x", 4);
  EXPECT_EQ(r.value, 12.0f);
  EXPECT_EQ(r.terminator, 8u);
  const ParsedNumber past = number_text::read("12", 9);
  EXPECT_EQ(past.value, 0.0f);
  EXPECT_EQ(past.end, 2u);
  EXPECT_EQ(past.terminator, 2u);
}

// Every printed form reads back as the single nearest to the printed decimal (the C library's
// correctly rounded reading is the oracle), and no printed form is longer than 13 characters.
TEST(NumberTextProperty, PrintedFormsReadBackAsTheNearestSingle) {
  std::mt19937 bits(20001);
  int checked = 0;
  while (checked < 1000000) {
    const auto x = runtime::bitPattern<float>(static_cast<std::uint32_t>(bits()));
    if (!std::isfinite(x)) continue;
    ++checked;
    const std::string text = number_text::format(x);
    ASSERT_LE(text.size(), number_text::kMaxTextLength) << text;
    const ParsedNumber r = number_text::read(text, 0);
    const float oracle = std::strtof(text.c_str(), nullptr);
    ASSERT_EQ(r.error, 0) << text;
    ASSERT_EQ(r.terminator, text.size()) << text;
    ASSERT_EQ(bitsOf(r.value), bitsOf(oracle)) << text << " read as " << r.value;
    // Seven digits are enough to come back within a relative 5E-7 of the single.
    if (std::isnormal(x)) {
      ASSERT_LE(std::fabs((oracle - x) / x), 6e-7f) << text;
    }
  }
}

}  // namespace
