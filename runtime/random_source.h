#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/clock.h"
#include "runtime/error_trap.h"

namespace runtime {

// The program's one pseudo-random generator: a 24-bit linear congruential generator that yields
// singles spread evenly over [0, 1). The main flow owns the one instance and hands it to whoever
// draws; a run that never seeds draws the same sequence every time.
class RandomSource {
 public:
  static constexpr std::uint32_t kInitialState = 0x050000;
  static constexpr std::uint32_t kMultiplier = 0xFD43FD;
  static constexpr std::uint32_t kIncrement = 0xC39EC3;
  static constexpr std::uint32_t kStateMask = 0xFFFFFF;

  // Mixes the seed into bits 8 to 23 of the state: the XOR of the two top 16-bit groups of the
  // seed's bit pattern. The low byte of the state is kept.
  void randomize(double seed);

  // A draw by the argument: above zero the state advances and the new state / 2^24 is
  // returned; zero returns the current state / 2^24 again without advancing; anything else
  // (below zero, or not a number) first takes a new state from the argument's bit pattern,
  // then advances.
  float draw(float argument) {
    if (argument > 0.0f) {
      advance();
      return static_cast<float>(state_) * (1.0f / 16777216.0f);
    }
    return drawWithoutAdvance(argument);
  }

  std::uint32_t state() const { return state_; }

  // The states that the next N draws by a positive argument go through, in order, with the
  // source left at the last of them, exactly as after those N draws. Each state comes straight
  // from the current one (the step taken k times is again a step of the same form), so the N
  // results do not wait on one another.
  template <std::size_t N>
  std::array<std::uint32_t, N> advanceStates() {
    const std::array<std::uint32_t, N> states = statesAfter<N>(state_);
    state_ = states[N - 1];
    return states;
  }
  // The same for a state held by a loop of its own, which goes on from the last of them and
  // hands the source its last state with continueFrom(): the state then stays in a register
  // through the loop.
  template <std::size_t N>
  static std::array<std::uint32_t, N> statesAfter(std::uint32_t from) {
    static constexpr std::array<Step, N> kSteps = stepsUpTo<N>();
    std::array<std::uint32_t, N> states{};
    for (std::size_t k = 0; k < N; ++k) {
      states[k] = (from * kSteps[k].multiplier + kSteps[k].increment) & kStateMask;
    }
    return states;
  }
  void continueFrom(std::uint32_t state) { state_ = state & kStateMask; }

 private:
  float drawWithoutAdvance(float argument);
  void advance() { state_ = (state_ * kMultiplier + kIncrement) & kStateMask; }

  // state -> state x multiplier + increment, modulo 2^24.
  struct Step {
    std::uint32_t multiplier;
    std::uint32_t increment;
  };
  // The single step taken 1, 2, ..., N times.
  template <std::size_t N>
  static constexpr std::array<Step, N> stepsUpTo() {
    std::array<Step, N> steps{};
    Step step{1, 0};
    for (std::size_t k = 0; k < N; ++k) {
      step = {(step.multiplier * kMultiplier) & kStateMask,
              (step.increment * kMultiplier + kIncrement) & kStateMask};
      steps[k] = step;
    }
    return steps;
  }

  std::uint32_t state_ = kInitialState;
};

// The local time of day in seconds since midnight, with hundredths: one read of the clock,
// the hundredths count divided by 100 in extended precision and rounded to a single.
float secondsSinceMidnight(platform::Clock& clock);
// The same for a time of day as the clock tells it.
float secondsSinceMidnight(const platform::TimeOfDay& time);

// The greatest whole number not above x, in the precision of x.
float floorOf(float x);
long double floorOf(long double x);
inline double floorOf(double x) {
  // Non-negative values below 2^52 truncate exactly; the rest take the library's floor.
  if (x >= 0.0 && x < 4503599627370496.0) return static_cast<double>(static_cast<std::int64_t>(x));
  return std::floor(x);
}

// x rounded to the nearest whole number, ties to the even neighbour, as an entry subscript.
// Raises Overflow for a result outside -32768 to 32767 (and for not a number).
std::int16_t roundedSubscript(float x, ErrorTrap& trap);
inline std::int16_t toSubscript(float x, ErrorTrap& trap) {
  // Entry indices are whole numbers in range: they convert as they are.
  if (x >= -32768.0f && x <= 32767.0f) {
    const auto whole = static_cast<std::int16_t>(x);
    if (static_cast<float>(whole) == x) return whole;
  }
  return roundedSubscript(x, trap);
}

}  // namespace runtime
