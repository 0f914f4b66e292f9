/*
 * Holds the less frequent paths of the random generator, along with the clock and rounding
 * helpers. Seeding and negative draws work on the bits of their argument, not its numeric value.
 */
#include "runtime/random_source.h"

#include <cmath>

#include "runtime/bit_pattern.h"
#include "runtime/message_table.h"

namespace runtime {

namespace {
constexpr float kDivisor = 16777216.0f;  // 2^24: state / divisor is exact in a single
}  // namespace

void RandomSource::randomize(double seed) {
  const auto pattern = bitPattern<std::uint64_t>(seed);
  const auto w3 = static_cast<std::uint32_t>((pattern >> 48) & 0xFFFF);
  const auto w2 = static_cast<std::uint32_t>((pattern >> 32) & 0xFFFF);
  // Seed 1.0 has the top groups 0x3FF0 and 0x0000, so the initial state 0x050000 becomes 0x3FF000.
  // The seed's lower 32 bits have no effect.
  state_ = ((w2 ^ w3) << 8) | (state_ & 0xFF);
}

float RandomSource::drawWithoutAdvance(float argument) {
  if (argument == 0.0f) {
    // The previous result again.
  } else {
    const auto pattern = bitPattern<std::uint32_t>(argument);
    const std::uint32_t b0 = pattern & 0xFF;
    const std::uint32_t b1 = (pattern >> 8) & 0xFF;
    const std::uint32_t b2 = (pattern >> 16) & 0xFF;
    const std::uint32_t b3 = (pattern >> 24) & 0xFF;
    // The top byte is added at the low end and the sum wraps at 24 bits: -1.0f (0xBF800000) gives
    // 0x8000BF before the advance.
    state_ = (b0 + 256 * b1 + 65536 * b2 + b3) & kStateMask;
    advance();
  }
  return static_cast<float>(state_) / kDivisor;
}

float secondsSinceMidnight(platform::Clock& clock) { return secondsSinceMidnight(clock.now()); }

float secondsSinceMidnight(const platform::TimeOfDay& time) {
  const long t = ((time.hour * 60L + time.minute) * 60L + time.second) * 100L + time.hundredth;
  return static_cast<float>(static_cast<long double>(t) / 100.0L);
}

float floorOf(float x) { return std::floor(x); }
long double floorOf(long double x) { return std::floor(x); }

std::int16_t roundedSubscript(float x, ErrorTrap& trap) {
  // Must come first: not a number would pass both range comparisons below.
  if (std::isnan(x)) trap.raiseError(error::overflow);
  const double value = x;
  double whole = std::floor(value);
  const double fraction = value - whole;  // exact: a single widened to double
  // 2.5 gives 2 and 3.5 gives 4. For -2.5 the floor is -3 and fmod yields -1, hence the test
  // against zero; the result is -2.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  // Checked after rounding: 32767.5 becomes 32768 and overflows, while -32768.5 becomes -32768 and
  // fits.
  if (whole < -32768.0 || whole > 32767.0) trap.raiseError(error::overflow);
  return static_cast<std::int16_t>(whole);
}

}  // namespace runtime
