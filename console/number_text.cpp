#include "console/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "runtime/bit_pattern.h"

namespace console {

namespace {

// ---------------------------------------------------------------------------------------------
// Printing

// A positive number as a decimal digit string times a power of ten: digits x 10^exponent.
struct Decimal {
  std::string digits;  // no leading zero
  int exponent = 0;
};

// The exact decimal expansion of a positive finite single (every single has a finite one).
Decimal exactDecimal(float x) {
  const auto bits = runtime::bitPattern<std::uint32_t>(x);
  const auto biased = static_cast<int>((bits >> 23) & 0xFF);
  std::uint32_t mantissa = bits & 0x7FFFFF;
  int binaryExponent = -149;  // subnormal
  if (biased != 0) {
    mantissa |= 0x800000;
    binaryExponent = biased - 150;
  }

  // The whole number mantissa x 2^e (e >= 0) or mantissa x 5^-e (e < 0), in base 10^9 limbs,
  // least significant first. The largest needs 370 bits: 13 limbs.
  constexpr std::uint64_t kBase = 1000000000;
  std::array<std::uint32_t, 16> limbs{};
  std::size_t used = 1;
  limbs[0] = mantissa;  // below 2^24, so one limb
  auto multiply = [&](std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < used; ++i) {
      const std::uint64_t product = std::uint64_t{limbs[i]} * factor + carry;
      limbs[i] = static_cast<std::uint32_t>(product % kBase);
      carry = product / kBase;
    }
    while (carry != 0) {
      limbs[used++] = static_cast<std::uint32_t>(carry % kBase);
      carry /= kBase;
    }
  };

  Decimal result;
  if (binaryExponent >= 0) {
    for (int left = binaryExponent; left > 0;) {
      const int step = std::min(left, 31);
      multiply(std::uint32_t{1} << step);
      left -= step;
    }
  } else {
    static constexpr std::array<std::uint32_t, 14> kPowersOfFive = {
        1,     5,      25,      125,     625,      3125,      15625,
        78125, 390625, 1953125, 9765625, 48828125, 244140625, 1220703125};
    for (int left = -binaryExponent; left > 0;) {
      const int step = std::min(left, 13);
      multiply(kPowersOfFive[static_cast<std::size_t>(step)]);
      left -= step;
    }
    result.exponent = binaryExponent;  // m x 2^e = (m x 5^-e) x 10^e
  }

  result.digits = std::to_string(limbs[used - 1]);
  for (std::size_t i = used - 1; i-- > 0;) {
    const std::string group = std::to_string(limbs[i]);
    result.digits.append(9 - group.size(), '0');
    result.digits += group;
  }
  return result;
}

void dropTrailingZeros(Decimal& d) {
  while (d.digits.size() > 1 && d.digits.back() == '0') {
    d.digits.pop_back();
    ++d.exponent;
  }
}

// Keeps the first `keep` digits, rounding half up on the next one; a carry out of the first
// digit leaves "1" one place higher.
void roundToDigits(Decimal& d, std::size_t keep) {
  if (d.digits.size() > keep) {
    const bool up = d.digits[keep] >= '5';
    d.exponent += static_cast<int>(d.digits.size() - keep);
    d.digits.resize(keep);
    if (up) {
      std::size_t i = keep;
      while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
      if (i == 0) {
        d.digits.assign(1, '1');
        d.exponent += static_cast<int>(keep);
      } else {
        ++d.digits[i - 1];
      }
    }
  }
  dropTrailingZeros(d);
}

std::string notation(const Decimal& d) {
  const int n = static_cast<int>(d.digits.size());
  const int e = d.exponent;
  std::string text;
  if (std::abs(e) <= 7 && e + n <= 7) {
    if (e >= 0) {
      text = d.digits;
      text.append(static_cast<std::size_t>(e), '0');
    } else if (e + n > 0) {
      const auto whole = static_cast<std::size_t>(e + n);
      text = d.digits.substr(0, whole) + "." + d.digits.substr(whole);
    } else {
      text.assign(1, '.');
      text.append(static_cast<std::size_t>(-(e + n)), '0');
      text += d.digits;
    }
    return text;
  }
  text = d.digits.substr(0, 1);
  if (n > 1) text.append(1, '.').append(d.digits, 1);
  const int power = e + n - 1;
  text += power >= 0 ? "E+" : "E-";
  const std::string magnitude = std::to_string(std::abs(power));
  if (magnitude.size() < 2) text += '0';
  text += magnitude;
  return text;
}

// ---------------------------------------------------------------------------------------------
// Reading

constexpr int kMantissaDigits = 18;
constexpr int kMinScale = -346;
constexpr int kMaxScale = 314;
// Counters of digits and exponents stop here; far beyond anything the scale can hold.
constexpr int kCounterLimit = 100000;

bool isBlankTabLf(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isBlankInNumber(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

int saturatingStep(int counter, int delta) {
  return std::clamp(counter + delta, -kCounterLimit, kCounterLimit);
}

// A positive number in binary: significand x 2^exponent (a zero significand is zero).
struct Binary {
  std::uint64_t significand = 0;
  int exponent = 0;
};

int bitLength(std::uint64_t x) { return static_cast<int>(std::bit_width(x)); }

// The highest power of two in x: the exponent of its leading bit.
int leadingExponent(const Binary& x) { return x.exponent + bitLength(x.significand) - 1; }

// x rounded to the nearest number of `precision` significant bits, ties to the even one, on a
// grid no finer than 2^lowest (where a format's subnormal numbers lie).
Binary narrow(Binary x, int precision, int lowest) {
  if (x.significand == 0) return x;
  const int unit = std::max(leadingExponent(x) - precision + 1, lowest);
  if (unit <= x.exponent) return x;  // already on the grid
  const int dropped = unit - x.exponent;
  if (dropped > 64) return {0, unit};  // below half a unit
  const std::uint64_t kept = dropped == 64 ? 0 : x.significand >> dropped;
  const std::uint64_t rest =
      dropped == 64 ? x.significand : x.significand & ((std::uint64_t{1} << dropped) - 1);
  const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
  const bool up = rest > half || (rest == half && (kept & 1) != 0);
  return {kept + (up ? 1 : 0), unit};
}

// 5^13 is the largest power of five in one 32-bit limb.
constexpr int kFivesInALimb = 13;
constexpr std::uint32_t powerOfFive(int power) {
  std::uint32_t result = 1;
  for (int i = 0; i < power; ++i) result *= 5;
  return result;
}

// A whole number of up to 27 x 32 bits: enough for 10^18 x 5^314 and, shifted, for 5^346.
class BigNumber {
 public:
  explicit BigNumber(std::uint64_t value) {
    limbs_[0] = static_cast<std::uint32_t>(value);
    limbs_[1] = static_cast<std::uint32_t>(value >> 32);
    used_ = limbs_[1] != 0 ? 2 : 1;
  }

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < used_; ++i) {
      const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_[used_++] = static_cast<std::uint32_t>(carry);
  }

  // Times 5^power.
  void multiplyByPowerOfFive(int power) {
    for (; power >= kFivesInALimb; power -= kFivesInALimb) multiply(powerOfFive(kFivesInALimb));
    if (power > 0) multiply(powerOfFive(power));
  }

  // Divided by `divisor` (not zero), rounded down; returns the remainder.
  std::uint32_t divide(std::uint32_t divisor) {
    std::uint64_t rest = 0;
    for (std::size_t i = used_; i-- > 0;) {
      const std::uint64_t current = rest << 32 | limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(current / divisor);
      rest = current % divisor;
    }
    while (used_ > 1 && limbs_[used_ - 1] == 0) --used_;
    return static_cast<std::uint32_t>(rest);
  }

  void shiftLeft(int bits) {
    const auto limbs = static_cast<std::size_t>(bits / 32);
    const int within = bits % 32;
    if (within != 0) {
      std::uint32_t carry = 0;
      for (std::size_t i = 0; i < used_; ++i) {
        const std::uint32_t limb = limbs_[i];
        limbs_[i] = (limb << within) | carry;
        carry = limb >> (32 - within);
      }
      if (carry != 0) limbs_[used_++] = carry;
    }
    if (limbs != 0) {
      for (std::size_t i = used_; i-- > 0;) limbs_[i + limbs] = limbs_[i];
      for (std::size_t i = 0; i < limbs; ++i) limbs_[i] = 0;
      used_ += limbs;
    }
  }

  int bitLength() const {
    return static_cast<int>(32 * (used_ - 1)) + static_cast<int>(std::bit_width(limbs_[used_ - 1]));
  }

  bool isZero() const { return used_ == 1 && limbs_[0] == 0; }

  bool atLeast(const BigNumber& other) const {
    if (used_ != other.used_) return used_ > other.used_;
    for (std::size_t i = used_; i-- > 0;) {
      if (limbs_[i] != other.limbs_[i]) return limbs_[i] > other.limbs_[i];
    }
    return true;
  }

  // Takes `other` away; it is not larger.
  void subtract(const BigNumber& other) {
    std::uint32_t borrow = 0;
    for (std::size_t i = 0; i < used_; ++i) {
      const std::uint64_t take = std::uint64_t{i < other.used_ ? other.limbs_[i] : 0u} + borrow;
      borrow = limbs_[i] < take ? 1 : 0;
      limbs_[i] = static_cast<std::uint32_t>(std::uint64_t{limbs_[i]} - take);
    }
    while (used_ > 1 && limbs_[used_ - 1] == 0) --used_;
  }

  // The 64 bits from bit `low` upwards (zeros below bit 0).
  std::uint64_t bitsFrom(int low) const {
    if (low < 0) return low > -64 ? bitsFrom(0) << -low : 0;
    const auto first = static_cast<std::size_t>(low / 32);
    const int within = low % 32;
    const std::uint64_t two = std::uint64_t{limb(first + 1)} << 32 | limb(first);
    if (within == 0) return two;
    return two >> within | std::uint64_t{limb(first + 2)} << (64 - within);
  }

  bool bitAt(int position) const {
    if (position < 0) return false;
    const auto limb = static_cast<std::size_t>(position / 32);
    return limb < used_ && ((limbs_[limb] >> (position % 32)) & 1) != 0;
  }

  // Whether any bit below `position` is set.
  bool anyBelow(int position) const {
    if (position <= 0) return false;
    const auto whole = static_cast<std::size_t>(position / 32);
    for (std::size_t i = 0; i < whole && i < used_; ++i) {
      if (limbs_[i] != 0) return true;
    }
    const int within = position % 32;
    return within != 0 && whole < used_ && (limbs_[whole] & ((1u << within) - 1)) != 0;
  }

 private:
  std::uint32_t limb(std::size_t i) const { return i < used_ ? limbs_[i] : 0; }

  std::array<std::uint32_t, 27> limbs_{};
  std::size_t used_ = 1;
};

// The 64 bits `top` (x 2^exponent) rounded by the bit below them and whether anything is below
// that: to nearest, ties to even.
Binary roundedTo64(std::uint64_t top, bool roundBit, bool sticky, int exponent) {
  if (roundBit && (sticky || (top & 1) != 0)) {
    if (++top == 0) return {std::uint64_t{1} << 63, exponent + 1};
  }
  return {top, exponent};
}

// The nearest number of 64 significant bits to whole x 10^scale, ties to the even one (whole
// from 1 to below 10^18, scale in -346 to 314: no such number is beyond the exponents of a
// 64-bit significand, so nothing but the significand rounds).
Binary nearest64(std::uint64_t whole, int scale) {
  // Factors of ten that the whole number carries cost nothing where they stay.
  while (scale < 0 && whole % 10 == 0) {
    whole /= 10;
    ++scale;
  }
  // A whole number below 2^64 is its own significand (most typed numbers are).
  static constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
      p = power;
      power *= 10;  // wraps after the last, which is not kept
    }
    return powers;
  }();
  if (scale >= 0 && scale < 20) {
    const std::uint64_t factor = kPowersOfTen[static_cast<std::size_t>(scale)];
    if (whole <= std::numeric_limits<std::uint64_t>::max() / factor) return {whole * factor, 0};
  }

  // The value as a whole number x 2^exponent, and whether anything was cut off below it.
  BigNumber exact(whole);
  int exponent = scale;
  bool cut = false;
  if (scale >= 0) {
    // whole x 5^scale x 2^scale.
    exact.multiplyByPowerOfFive(scale);
  } else if (scale >= -kFivesInALimb) {
    // whole / 5^-scale x 2^scale, with a divisor of one limb: the whole number moved up to 98
    // bits, so that its quotient by less than 2^31 has more than 66, divided limb by limb.
    const int shift = 98 - bitLength(whole);
    exact.shiftLeft(shift);
    cut = exact.divide(powerOfFive(-scale)) != 0;
    exponent -= shift;
  } else {
    // The same with a larger divisor: the quotient bit by bit, with the dividend first brought
    // to between one and two times the divisor.
    BigNumber divisor(1);
    divisor.multiplyByPowerOfFive(-scale);
    int shift = divisor.bitLength() - exact.bitLength();
    if (shift > 0) {
      exact.shiftLeft(shift);
    } else if (shift < 0) {
      divisor.shiftLeft(-shift);
    }
    if (!exact.atLeast(divisor)) {
      exact.shiftLeft(1);
      ++shift;
    }
    std::uint64_t top = 0;
    for (int bit = 0; bit < 64; ++bit) {
      const bool one = exact.atLeast(divisor);
      if (one) exact.subtract(divisor);
      top = (top << 1) | (one ? 1 : 0);
      exact.shiftLeft(1);
    }
    const bool roundBit = exact.atLeast(divisor);
    if (roundBit) exact.subtract(divisor);
    return roundedTo64(top, roundBit, !exact.isZero(), scale - shift - 63);
  }
  // The leading 64 bits, the bit below them and whether anything is below that.
  const int low = exact.bitLength() - 64;
  return roundedTo64(exact.bitsFrom(low), exact.bitAt(low - 1), cut || exact.anyBelow(low - 1),
                     exponent + low);
}

// The single of a positive number already rounded to 24 significant bits on the single's grid.
float singleOf(Binary x) {
  if (x.significand == 0) return 0.0f;
  const int lead = leadingExponent(x);
  std::uint32_t bits = 0;
  if (lead >= -126) {
    const int length = bitLength(x.significand);
    const std::uint64_t significand =
        length <= 24 ? x.significand << (24 - length) : x.significand >> (length - 24);
    bits = static_cast<std::uint32_t>(lead + 127) << 23 |
           (static_cast<std::uint32_t>(significand) & 0x7FFFFF);
  } else {
    // Subnormal: the grid is 2^-149 and the leading bit below 2^-126, a shift below 23.
    const int shift = x.exponent + 149;
    bits = shift >= 0 && shift < 23 ? static_cast<std::uint32_t>(x.significand << shift) : 0;
  }
  return runtime::bitPattern<float>(bits);
}

// whole x 10^scale the way every read number is stored: rounded to 64 significant bits, then
// to double, then to single, each to nearest with ties to even, in whole numbers throughout.
// False when the magnitude is beyond the largest double or the largest single.
bool toSingle(std::uint64_t whole, int scale, float& single) {
  const Binary extended = nearest64(whole, scale);
  const Binary toDouble = narrow(extended, 53, -1074);
  if (toDouble.significand != 0 && leadingExponent(toDouble) >= 1024) return false;
  const Binary toFloat = narrow(toDouble, 24, -149);
  if (toFloat.significand != 0 && leadingExponent(toFloat) >= 128) return false;
  single = singleOf(toFloat);
  return true;
}

class Reader {
 public:
  Reader(std::string_view text, std::size_t start)
      : text_(text), pos_(std::min(start, text.size())) {}

  ParsedNumber read() {
    while (more() && isBlankTabLf(peek())) ++pos_;
    ParsedNumber result;
    result.error = more() && peek() == '&' ? prefixed(result.value) : decimal(result.value);
    result.end = pos_;
    while (more() && isBlankTabLf(peek())) ++pos_;
    result.terminator = pos_;
    if (result.error != 0) result.value = 0.0f;
    return result;
  }

 private:
  bool more() const { return pos_ < text_.size(); }
  char peek() const { return text_[pos_]; }
  void skipBlanksInNumber() {
    while (more() && isBlankInNumber(peek())) ++pos_;
  }

  int decimal(float& value) {
    skipBlanksInNumber();
    bool negative = false;
    if (more() && (peek() == '+' || peek() == '-')) {
      negative = peek() == '-';
      ++pos_;
    }

    // The mantissa: value = 0.d1 d2 d3 ... x 10^pointPlace over the significant digits.
    std::uint64_t whole = 0;
    int significant = 0;
    int pointPlace = 0;
    bool point = false;
    bool anyDigit = false;
    for (;;) {
      skipBlanksInNumber();
      if (!more()) break;
      const char c = peek();
      if (isDigit(c)) {
        anyDigit = true;
        if (c == '0' && significant == 0) {
          if (point) pointPlace = saturatingStep(pointPlace, -1);
        } else {
          if (significant < kMantissaDigits) {
            whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
            ++significant;
          }
          if (!point) pointPlace = saturatingStep(pointPlace, 1);
        }
        ++pos_;
      } else if (c == '.' && !point) {
        point = true;
        ++pos_;
      } else {
        // A second point after digits is left for the caller; one without digits is passed.
        if (c == '.' && !anyDigit) ++pos_;
        break;
      }
    }

    skipBlanksInNumber();
    bool exponentWritten = false;
    int exponent = 0;
    if (more() && (upper(peek()) == 'E' || upper(peek()) == 'D')) {
      exponentWritten = true;
      ++pos_;
      skipBlanksInNumber();
      bool exponentNegative = false;
      if (more() && (peek() == '+' || peek() == '-')) {
        exponentNegative = peek() == '-';
        ++pos_;
      }
      for (;;) {
        skipBlanksInNumber();
        if (!more() || !isDigit(peek())) break;
        exponent = std::min(exponent * 10 + (peek() - '0'), kCounterLimit);
        ++pos_;
      }
      if (exponentNegative) exponent = -exponent;
    }

    // Without point or exponent, and with no digit dropped, the digits are the whole number.
    const std::uint64_t writtenWhole = whole;
    const bool wholeWritten = !point && !exponentWritten && pointPlace <= kMantissaDigits;
    float magnitude = 0.0f;
    if (significant > 0) {
      for (int i = significant; i < kMantissaDigits; ++i) whole *= 10;
      const int scale = std::clamp(pointPlace - kMantissaDigits + exponent, kMinScale, kMaxScale);
      if (!toSingle(whole, scale, magnitude)) return runtime::error::overflow;
    }
    value = negative ? -magnitude : magnitude;

    // The type suffix may stand after blanks; they have been looked through already.
    if (!more()) return 0;
    const char suffix = peek();
    if (suffix == '!' || suffix == '#') {
      ++pos_;
    } else if (suffix == '%' || suffix == '&') {
      ++pos_;
      const std::uint64_t largest =
          suffix == '%' ? (negative ? 32768u : 32767u) : (negative ? 2147483648u : 2147483647u);
      if (!wholeWritten || writtenWhole > largest) return runtime::error::typeMismatch;
    }
    return 0;
  }

  int prefixed(float& value) {
    ++pos_;  // the "&"
    std::uint32_t radix = 8;
    if (more() && upper(peek()) == 'H') {
      radix = 16;
      ++pos_;
    } else if (more() && upper(peek()) == 'O') {
      ++pos_;
    }
    bool negative = false;
    if (more() && (peek() == '+' || peek() == '-')) {
      negative = peek() == '-';
      ++pos_;
    }
    std::uint64_t digits = 0;
    while (more()) {
      const char c = upper(peek());
      std::uint32_t digit = radix;
      if (isDigit(c)) {
        digit = static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<std::uint32_t>(c - 'A' + 10);
      }
      if (digit >= radix) break;
      digits = digits * radix + digit;
      // More than 32 bits: the number is out of range; reading stops at this digit.
      if (digits > 0xFFFFFFFFu) return runtime::error::overflow;
      ++pos_;
    }
    std::uint32_t bits = static_cast<std::uint32_t>(digits);
    if (negative) bits = 0u - bits;

    const bool longSuffix = more() && peek() == '&';
    std::int32_t number = 0;
    if (bits <= 0xFFFF && !longSuffix) {
      number = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
    } else {
      number = static_cast<std::int32_t>(bits);
    }
    value = static_cast<float>(static_cast<double>(number));

    if (!more()) return 0;
    const char suffix = peek();
    if (suffix == '!' || suffix == '#' || suffix == '&') {
      ++pos_;
    } else if (suffix == '%') {
      ++pos_;
      if (number < -32768 || number > 32767) return runtime::error::typeMismatch;
    }
    return 0;
  }

  std::string_view text_;
  std::size_t pos_;
};

}  // namespace

namespace number_text {

std::string format(float x) {
  const std::string sign = std::signbit(x) && x != 0.0f ? "-" : " ";
  if (std::isnan(x)) return sign + "NaN";
  if (std::isinf(x)) return sign + "Inf";
  if (x == 0.0f) return " 0";
  Decimal d = exactDecimal(std::fabs(x));
  roundToDigits(d, 16);
  roundToDigits(d, 7);
  return sign + notation(d);
}

void printNumber(TextScreen& screen, float x, bool lineEnd) {
  screen.printItem(format(x) + " ");
  if (lineEnd) screen.endLine();
}

ParsedNumber read(std::string_view text, std::size_t start) noexcept {
  return Reader(text, start).read();
}

}  // namespace number_text

}  // namespace console
