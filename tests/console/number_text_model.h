#pragma once

// An exact model of the value a decimal number is read as, for the tests to hold the program's
// reading against: the digits taken from the text as the reading rule says, their value a
// fraction of whole numbers, and the three roundings (to 64 significant bits, to double, to
// single) each made on fractions by the definition of rounding to nearest with ties to even.
// Slow beside the program's reading, and written apart from it on purpose.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace number_text_model {

// A whole number below 2^2048: 32-bit limbs, least significant first.
class Whole {
 public:
  Whole() = default;
  explicit Whole(std::uint64_t value) {
    limbs_[0] = static_cast<std::uint32_t>(value);
    limbs_[1] = static_cast<std::uint32_t>(value >> 32);
    used_ = 2;
    trim();
  }

  // 5^power for power from 0 to 400, made once.
  static const Whole& powerOfFive(int power) {
    static const std::array<Whole, 401> powers = [] {
      std::array<Whole, 401> made{};
      made[0] = Whole(1);
      for (std::size_t i = 1; i < made.size(); ++i) made[i] = made[i - 1] * Whole(5);
      return made;
    }();
    return powers.at(static_cast<std::size_t>(power));
  }

  bool isZero() const { return used_ == 0; }
  bool isOdd() const { return used_ != 0 && (limbs_[0] & 1) != 0; }

  int bitLength() const {
    if (used_ == 0) return 0;
    int top = 0;
    for (std::uint32_t limb = limbs_[used_ - 1]; limb != 0; limb >>= 1) ++top;
    return static_cast<int>(32 * (used_ - 1)) + top;
  }

  // The number, which is below 2^64.
  std::uint64_t low64() const { return std::uint64_t{limbs_[1]} << 32 | limbs_[0]; }

  Whole shifted(int bits) const {
    Whole result;
    if (isZero()) return result;
    const auto whole = static_cast<std::size_t>(bits / 32);
    const int within = bits % 32;
    result.used_ = fit(used_ + whole + 1);
    for (std::size_t i = 0; i < used_; ++i) {
      const std::uint64_t moved = std::uint64_t{limbs_[i]} << within;
      result.limbs_[i + whole] |= static_cast<std::uint32_t>(moved);
      result.limbs_[i + whole + 1] |= static_cast<std::uint32_t>(moved >> 32);
    }
    result.trim();
    return result;
  }

  friend Whole operator*(const Whole& a, const Whole& b) {
    Whole result;
    if (a.isZero() || b.isZero()) return result;
    result.used_ = fit(a.used_ + b.used_);
    for (std::size_t i = 0; i < a.used_; ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < b.used_; ++j) {
        const std::uint64_t cell =
            result.limbs_[i + j] + std::uint64_t{a.limbs_[i]} * b.limbs_[j] + carry;
        result.limbs_[i + j] = static_cast<std::uint32_t>(cell);
        carry = cell >> 32;
      }
      result.limbs_[i + b.used_] = static_cast<std::uint32_t>(carry);
    }
    result.trim();
    return result;
  }

  friend Whole operator+(const Whole& a, const Whole& b) {
    Whole result;
    result.used_ = fit(std::max(a.used_, b.used_) + 1);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < result.used_; ++i) {
      const std::uint64_t sum = std::uint64_t{a.limbs_[i]} + b.limbs_[i] + carry;
      result.limbs_[i] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
    result.trim();
    return result;
  }

  // Negative, zero or positive as a is below, equal to or above b.
  friend int compare(const Whole& a, const Whole& b) {
    if (a.used_ != b.used_) return a.used_ < b.used_ ? -1 : 1;
    for (std::size_t i = a.used_; i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  static constexpr std::size_t kLimbs = 64;

  // A size that the limbs hold; a model that needs more is broken.
  static std::size_t fit(std::size_t size) {
    if (size > kLimbs) std::abort();
    return size;
  }
  void trim() {
    while (used_ > 0 && limbs_[used_ - 1] == 0) --used_;
  }

  std::array<std::uint32_t, kLimbs> limbs_{};
  std::size_t used_ = 0;
};

// A positive number numerator / denominator x 2^twos.
struct Fraction {
  Whole numerator;
  Whole denominator;
  int twos = 0;
};

// A number in binary: significand x 2^exponent.
struct Dyadic {
  Whole significand;
  int exponent = 0;

  Fraction fraction() const { return {significand, Whole(1), exponent}; }
  // Whether it is 2^power or more.
  bool atLeastPowerOfTwo(int power) const {
    return !significand.isZero() && significand.bitLength() + exponent - 1 >= power;
  }
};

// x rounded to the nearest number of `precision` significant bits on a grid no finer than
// 2^lowest, ties to the even one; x is not zero.
inline Dyadic roundToNearest(const Fraction& x, int precision, int lowest) {
  // The exponent of the highest power of two not above x: 2^top <= n / d x 2^twos.
  const int estimate = x.numerator.bitLength() - x.denominator.bitLength();
  const bool below = compare(x.numerator.shifted(std::max(-estimate, 0)),
                             x.denominator.shifted(std::max(estimate, 0))) < 0;
  const int top = estimate - (below ? 1 : 0) + x.twos;
  const int unit = std::max(top - precision + 1, lowest);
  // x / 2^unit = a / b, below 2^precision. Its whole part w, bit by bit, with b x w beside it.
  const Whole a = x.numerator.shifted(std::max(x.twos - unit, 0));
  const Whole b = x.denominator.shifted(std::max(unit - x.twos, 0));
  Whole whole;
  Whole product;
  for (int bit = precision - 1; bit >= 0; --bit) {
    const Whole more = product + b.shifted(bit);
    if (compare(more, a) <= 0) {
      product = more;
      whole = whole + Whole(1).shifted(bit);
    }
  }
  // Against the midpoint above the whole part: 2a against b (2w + 1).
  const int side = compare(a.shifted(1), product.shifted(1) + b);
  if (side > 0 || (side == 0 && whole.isOdd())) whole = whole + Whole(1);
  return {whole, unit};
}

struct Expected {
  bool decimal = false;  // false: a whole number written with "&", which this does not model
  bool overflow = false;
  float value = 0.0f;
};

// The value of the decimal number that reading `text` from `start` meets.
inline Expected read(std::string_view text, std::size_t start) {
  std::size_t i = std::min(start, text.size());
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  if (i < text.size() && text[i] == '&') return {};

  // Inside a decimal number blanks, TABs, CRs and LFs stand for nothing. The next byte that
  // counts, or -1 at the end of the text.
  auto next = [&]() -> int {
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) {
      ++i;
    }
    return i < text.size() ? static_cast<unsigned char>(text[i]) : -1;
  };
  auto isDigit = [](int c) { return c >= '0' && c <= '9'; };
  Expected expected;
  expected.decimal = true;

  bool negative = false;
  if (const int sign = next(); sign == '+' || sign == '-') {
    negative = sign == '-';
    ++i;
  }
  std::string beforePoint;
  std::string afterPoint;
  bool point = false;
  for (int c = next();; c = next()) {
    if (isDigit(c)) {
      (point ? afterPoint : beforePoint) += static_cast<char>(c);
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;  // whatever ends the mantissa, a second point too
    }
    ++i;
  }
  long long power = 0;
  if (const int letter = next(); letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
    ++i;
    bool minus = false;
    if (const int sign = next(); sign == '+' || sign == '-') {
      minus = sign == '-';
      ++i;
    }
    for (int digit = next(); isDigit(digit); digit = next()) {
      power = std::min(power * 10 + (digit - '0'), 1000000000LL);
      ++i;
    }
    if (minus) power = -power;
  }

  // The value is 0.S x 10^place x 10^power over the significant digits S, of which the first
  // 18 count.
  const std::string digits = beforePoint + afterPoint;
  const std::size_t lead = digits.find_first_not_of('0');
  if (lead == std::string::npos) {
    expected.value = negative ? -0.0f : 0.0f;
    return expected;
  }
  std::string kept = digits.substr(lead, 18);
  kept.resize(18, '0');
  const long long place = static_cast<long long>(beforePoint.size()) - static_cast<long long>(lead);
  const auto scale = static_cast<int>(std::clamp(place - 18 + power, -346LL, 314LL));
  // W x 10^scale = W x 5^scale x 2^scale.
  const Fraction exact{Whole(std::stoull(kept)) * Whole::powerOfFive(std::max(scale, 0)),
                       Whole::powerOfFive(std::max(-scale, 0)), scale};

  const Dyadic extended = roundToNearest(exact, 64, -16445);
  const Dyadic toDouble = roundToNearest(extended.fraction(), 53, -1074);
  if (toDouble.atLeastPowerOfTwo(1024)) {
    expected.overflow = true;
    return expected;
  }
  const Dyadic toSingle =
      toDouble.significand.isZero() ? toDouble : roundToNearest(toDouble.fraction(), 24, -149);
  if (toSingle.atLeastPowerOfTwo(128)) {
    expected.overflow = true;
    return expected;
  }
  const float magnitude =
      std::ldexp(static_cast<float>(toSingle.significand.low64()), toSingle.exponent);
  expected.value = negative ? -magnitude : magnitude;
  return expected;
}

}  // namespace number_text_model
