#include "console/number_text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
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

// The nearest long double to whole x 10^scale (whole below 10^18, scale in -346 to 314).
long double scaledProduct(std::uint64_t whole, int scale) {
  std::array<char, 32> text{};
  char* last = std::to_chars(text.data(), text.data() + text.size() - 1, whole).ptr;
  *last++ = 'e';
  std::to_chars(last, text.data() + text.size() - 1, scale);
  const int savedErrno = errno;  // a tiny product sets ERANGE; that is no concern of the caller's
  const long double product = std::strtold(text.data(), nullptr);
  errno = savedErrno;
  return product;
}

// Extended precision to double to single, the way every read number is stored. False when the
// magnitude is beyond the largest double or the largest single.
static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<float>::is_iec559,
              "a magnitude beyond the target's range must narrow to infinity");
bool toSingle(long double extended, float& single) {
  const auto widened = static_cast<double>(extended);
  if (std::isinf(widened)) return false;
  single = static_cast<float>(widened);
  return !std::isinf(single);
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

    long double extended = 0.0L;
    if (significant > 0) {
      for (int i = significant; i < kMantissaDigits; ++i) whole *= 10;
      const int scale = std::clamp(pointPlace - kMantissaDigits + exponent, kMinScale, kMaxScale);
      extended = scaledProduct(whole, scale);
    }
    float magnitude = 0.0f;
    if (!toSingle(extended, magnitude)) return runtime::error::overflow;
    value = negative ? -magnitude : magnitude;
    if (negative) extended = -extended;

    // The type suffix may stand after blanks; they have been looked through already.
    if (!more()) return 0;
    const char suffix = peek();
    if (suffix == '!' || suffix == '#') {
      ++pos_;
    } else if (suffix == '%' || suffix == '&') {
      ++pos_;
      const bool whole16 = suffix == '%';
      const long double low = whole16 ? -32768.0L : -2147483648.0L;
      const long double high = whole16 ? 32767.0L : 2147483647.0L;
      if (point || exponentWritten || extended < low || extended > high) {
        return runtime::error::typeMismatch;
      }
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
