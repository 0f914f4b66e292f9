/*
 * Checks a 24-bit random generator against known states, and the helpers that turn a clock reading
 * into a seed and a draw into a list index. The time of day becomes float seconds, is widened to
 * double and seeds the source. A draw is the state divided by 2^24; it is multiplied by a list's
 * length, cut by floorOf and made an integer by toSubscript. The state carries over between draws,
 * so the expected values hold only in the order given.
 */
#include "runtime/random_source.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "console/number_text.h"
#include "runtime/message_table.h"
#include "support/raised_error.h"
#include "support/test_host.h"

namespace error = runtime::error;

namespace {

namespace number_text = console::number_text;
using runtime::RandomSource;
using testing_support::TestHost;

constexpr std::uint32_t kPeriod = 1u << 24;

std::uint32_t drawnState(float drawn) {
  // A float holds every multiple of 2^-24 below 1 exactly and the product is taken in double, so
  // the cast gives the whole state back without rounding.
  return static_cast<std::uint32_t>(static_cast<double>(drawn) * kPeriod);
}

// A source seeded the way the sentence output seeds it: one clock read, widened to double.
RandomSource seededAt(platform::TimeOfDay time) {
  platform::FixedClock clock(time);
  // A new source starts at 0x050000 and seeding keeps the low byte, here 00, so midnight, with a
  // seed of 0, gives the state 0x000000.
  RandomSource source;
  source.randomize(static_cast<double>(runtime::secondsSinceMidnight(clock)));
  return source;
}

TEST(RandomSource, NeverSeededDrawsTheSameSequence) {
  RandomSource source;
  EXPECT_EQ(source.state(), 0x050000u);
  const std::array<std::uint32_t, 5> states = {11837123, 8949370, 9722709, 4858052, 5065847};
  const std::array<const char*, 5> printed = {" .7055475", " .533424", " .5795186", " .2895625",
                                              " .301948"};
  for (std::size_t i = 0; i < states.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "draw " << i + 1);
    const float drawn = source.draw(1.0f);
    EXPECT_EQ(source.state(), states[i]);
    EXPECT_EQ(drawnState(drawn), states[i]);
    EXPECT_EQ(number_text::format(drawn), printed[i]);
  }
}

TEST(RandomSource, SeededFromTheTimeOfDay) {
  struct Case {
    platform::TimeOfDay time;
    std::uint32_t seededState;
    std::vector<std::uint32_t> states;
    std::vector<std::string> printed;
  };
  const Case cases[] = {
      {{12, 34, 56, 78},
       0x5EFF00,
       {0x62A1C3, 0x4A857A, 0xEA7655},
       {" .3852808", " .2910992", " .9158681"}},
      {{0, 0, 0, 0}, 0x000000, {12820163}, {" .7641413"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hour " << c.time.hour);
    RandomSource source = seededAt(c.time);
    EXPECT_EQ(source.state(), c.seededState);
    for (std::size_t i = 0; i < c.states.size(); ++i) {
      const float drawn = source.draw(1.0f);
      EXPECT_EQ(source.state(), c.states[i]);
      EXPECT_EQ(number_text::format(drawn), c.printed[i]);
    }
  }
}

TEST(RandomSource, SeedingReplacesTheMiddleBitsOnly) {
  RandomSource source;
  source.draw(1.0f);              // 0xB49EC3
  source.randomize(45296.78125);  // pattern 0x40E61E19...: 0x1E19 ^ 0x40E6 = 0x5EFF
  EXPECT_EQ(source.state(), 0x5EFFC3u);
  source.randomize(-2.0);  // pattern 0xC000000000000000
  EXPECT_EQ(source.state(), 0xC000C3u);
  source.randomize(std::bit_cast<double>(std::uint64_t{0x1234ABCDFFFFFFFF}));  // low half unused
  // The two halves of the upper 32 bits are combined by exclusive or and go to bits 8 to 23:
  // 0x1234 ^ 0xABCD = 0xB9F9, which with the kept low byte gives 0xB9F9C3.
  EXPECT_EQ(source.state(), (0x1234u ^ 0xABCDu) << 8 | 0xC3u);
}

TEST(RandomSource, DrawWithZeroRepeatsTheLastResult) {
  RandomSource source = seededAt({12, 34, 56, 78});
  // Zero of either sign gives the state divided by 2^24 without advancing, so before the first
  // draw it shows the seed itself: 6225664 / 16777216, about .371.
  EXPECT_EQ(source.draw(0.0f), static_cast<float>(0x5EFF00) / 16777216.0f);
  EXPECT_EQ(source.draw(-0.0f), static_cast<float>(0x5EFF00) / 16777216.0f);
  EXPECT_EQ(source.state(), 0x5EFF00u);
  const float first = source.draw(1.0f);
  EXPECT_EQ(source.draw(0.0f), first);
  EXPECT_EQ(source.state(), 0x62A1C3u);
  const float second = source.draw(0.25f);  // any positive argument advances alike
  EXPECT_EQ(source.draw(0.0f), second);
  EXPECT_EQ(source.state(), 0x4A857Au);
}

TEST(RandomSource, DrawBelowZeroTakesTheStateFromTheArgument) {
  struct Case {
    std::uint32_t pattern;   // of the argument
    std::uint32_t newState;  // after the replacement and one advance
  };
  const Case cases[] = {
      {0xBF800000, 3758214},   // -1: bytes 00 00 80 BF give 0x8000BF
      {0xBFC4C42D, 0xFFFFFF},  // the largest result
      {0xBFCDF582, 0},         // the result 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.pattern);
    RandomSource source = seededAt({12, 34, 56, 78});
    const float drawn = source.draw(std::bit_cast<float>(c.pattern));
    EXPECT_EQ(source.state(), c.newState);
    EXPECT_EQ(drawnState(drawn), c.newState);
  }
  // A source that was never seeded reaches the same state as the seeded one above, since a
  // negative argument leaves nothing of the old state. The result is 1 - 2^-24, which a float
  // holds exactly, so it does not round up to 1.
  RandomSource top;
  top.draw(std::bit_cast<float>(0xBFC4C42Du));
  EXPECT_EQ(top.draw(0.0f), 16777215.0f / 16777216.0f);
  EXPECT_LT(top.draw(0.0f), 1.0f);
}

// Taking several states at once goes through the same states as drawing them one by one, and
// leaves the source where the draws would; checked over a run of groups from several seeds.
TEST(RandomSource, AdvanceStatesMatchesSingleDraws) {
  for (const double seed : {0.0, 45296.78125, -2.0, 86399.99}) {
    SCOPED_TRACE(seed);
    RandomSource grouped;
    RandomSource single;
    grouped.randomize(seed);
    single.randomize(seed);
    for (int group = 0; group < 100000; ++group) {
      const std::array<std::uint32_t, 5> states = grouped.advanceStates<5>();
      for (const std::uint32_t state : states) {
        single.draw(1.0f);
        ASSERT_EQ(state, single.state()) << "group " << group;
      }
      ASSERT_EQ(grouped.state(), single.state());
    }
    // Both sources go on from the state that 500000 draws left, so groups of one and of seven are
    // checked in mid sequence.
    const std::array<std::uint32_t, 1> one = grouped.advanceStates<1>();
    single.draw(1.0f);
    EXPECT_EQ(one[0], single.state());
    const std::array<std::uint32_t, 7> seven = grouped.advanceStates<7>();
    for (int k = 0; k < 7; ++k) single.draw(1.0f);
    EXPECT_EQ(seven[6], single.state());
    EXPECT_EQ(grouped.draw(0.0f), single.draw(0.0f));
  }
}

// The generator runs through all 2^24 states before it repeats; no draw reaches 1, and an
// index drawn for a list of n items stays in 0 to n - 1.
TEST(RandomSource, FullPeriodAndIndexRange) {
  RandomSource source;
  std::vector<bool> seen(kPeriod, false);
  float largest = 0.0f;
  // There are 2^24 possible states, so this many draws without a repeat visit each state once, and
  // the last draw has to land on the starting state, as checked after the loop.
  for (std::uint32_t i = 0; i < kPeriod; ++i) {
    const float drawn = source.draw(1.0f);
    ASSERT_FALSE(seen[source.state()]) << "state repeated after " << i << " draws";
    seen[source.state()] = true;
    largest = std::max(largest, drawn);
    const long double wide = drawn;
    // The largest draw comes closest to the limit: 601 * (1 - 2^-24) is about 600.99996, so the
    // floor is still 600. A count of one or of zero gives 0.
    ASSERT_LE(runtime::floorOf(wide * 601.0L), 600.0L);
    ASSERT_EQ(runtime::floorOf(wide * 1.0L), 0.0L);
    ASSERT_EQ(runtime::floorOf(wide * 0.0L), 0.0L);
  }
  EXPECT_EQ(source.state(), RandomSource::kInitialState);
  EXPECT_EQ(largest, 16777215.0f / 16777216.0f);
}

TEST(RandomSource, IndexTuplesOfTheSentences) {
  const std::array<float, 5> counts = {3, 4, 5, 2, 6};
  using Tuple = std::array<int, 5>;
  struct Case {
    platform::TimeOfDay time;
    std::vector<Tuple> sentences;
  };
  const Case cases[] = {
      {{12, 34, 56, 78}, {{1, 1, 4, 0, 1}, {1, 2, 3, 0, 1}, {2, 0, 4, 0, 3}, {2, 1, 2, 0, 4}}},
      {{0, 0, 0, 0}, {{2, 1, 0, 1, 0}}},
  };
  TestHost rig;
  runtime::ErrorTrap trap(rig.host);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hour " << c.time.hour);
    RandomSource source = seededAt(c.time);
    for (const Tuple& expected : c.sentences) {
      Tuple got{};
      for (std::size_t list = 0; list < counts.size(); ++list) {
        // Each list takes one draw, in list order. At 12:34:56.78 the first three draws, .3852808,
        // .2910992 and .9158681, times 3, 4 and 5 give 1.16, 1.16 and 4.58, so 1, 1 and 4. The
        // floor must come before toSubscript, which rounds to nearest and would turn 4.58 into 5,
        // past the end of a list of five.
        const long double index = runtime::floorOf(static_cast<long double>(source.draw(1.0f)) *
                                                   static_cast<long double>(counts[list]));
        got[list] = runtime::toSubscript(static_cast<float>(index), trap);
      }
      EXPECT_EQ(got, expected);
    }
  }
}

TEST(RandomSource, SecondsSinceMidnightReadsTheClockOnce) {
  struct Case {
    platform::TimeOfDay time;
    float seconds;
  };
  // Floats above 65536 lie 1/128 apart here, so 86399.99 becomes 86399.9921875; between 32768 and
  // 65536 the step is 1/256, which makes 45296.78 into 45296.78125.
  const Case cases[] = {
      {{12, 34, 56, 78}, 45296.78125f},   {{0, 0, 0, 0}, 0.0f},
      {{23, 59, 59, 99}, 86399.9921875f}, {{0, 0, 0, 1}, 0.01f},
      {{1, 0, 0, 50}, 3600.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.time.hour << ":" << c.time.minute << ":" << c.time.second
                                    << "." << c.time.hundredth);
    platform::FixedClock clock(c.time);
    EXPECT_EQ(runtime::secondsSinceMidnight(clock), c.seconds);
    // Seconds and hundredths must come from the same reading, as two readings could fall on either
    // side of a change of second.
    EXPECT_EQ(clock.reads(), 1);
  }
  platform::FixedClock clock({12, 34, 56, 78});
  EXPECT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(runtime::secondsSinceMidnight(clock))),
            0x40E61E1900000000u);
}

TEST(RandomSource, FloorOfRoundsTowardMinusInfinityInEachPrecision) {
  struct Case {
    long double x;
    long double floor;
  };
  // The negative fractions tell a floor from plain truncation, which would give 0 for -0.5 and -3
  // for -3.2.
  const Case cases[] = {{3.7L, 3}, {-0.5L, -1}, {5, 5}, {-5, -5}, {0.9999999L, 0}, {-3.2L, -4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<double>(c.x));
    EXPECT_EQ(runtime::floorOf(c.x), c.floor);
    EXPECT_EQ(runtime::floorOf(static_cast<double>(c.x)), static_cast<double>(c.floor));
    EXPECT_EQ(runtime::floorOf(static_cast<float>(c.x)), static_cast<float>(c.floor));
  }
  // Extended precision keeps what double would round away.
  const long double justBelowTwo = 2.0L - std::numeric_limits<long double>::epsilon();
  // Epsilon is the step between neighbours from 1 to 2, so this is the last value below 2. Where
  // long double is wider than double, a detour through double would round it to 2.
  EXPECT_EQ(runtime::floorOf(justBelowTwo), 1.0L);
}

TEST(RandomSource, ToSubscriptRoundsHalfToEvenAndRaisesOverflowOutsideSixteenBits) {
  struct Case {
    float x;
    int subscript;  // or 0 with error 6
    int error;
  };
  // Rounding comes before the range check, so the limits lie at the halves: -32768.5 goes to the
  // even -32768 and fits, while 32767.5 goes to the even 32768 and overflows. NaN and the
  // infinities count as overflow too.
  const Case cases[] = {
      {2.5f, 2, 0},
      {3.5f, 4, 0},
      {-0.5f, 0, 0},
      {-1.5f, -2, 0},
      {-2.5f, -2, 0},
      {1.4999999f, 1, 0},
      {0.50000006f, 1, 0},
      {600.0f, 600, 0},
      {0.0f, 0, 0},
      {32767.0f, 32767, 0},
      {32767.4f, 32767, 0},
      {-32768.5f, -32768, 0},
      {-32768.0f, -32768, 0},
      {32767.5f, 0, error::overflow},
      {32768.0f, 0, error::overflow},
      {-32768.51f, 0, error::overflow},
      {1e10f, 0, error::overflow},
      {std::numeric_limits<float>::infinity(), 0, error::overflow},
      {-std::numeric_limits<float>::infinity(), 0, error::overflow},
      {std::numeric_limits<float>::quiet_NaN(), 0, error::overflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x=" << c.x);
    TestHost rig;
    runtime::ErrorTrap trap(rig.host);
    // No case expects -1, so a call that raised nothing and stored nothing would show up in the
    // comparison below.
    int subscript = -1;
    const int raised =
        testing_support::handledError(trap, [&] { subscript = runtime::toSubscript(c.x, trap); });
    EXPECT_EQ(raised, c.error);
    if (c.error == 0) {
      EXPECT_EQ(subscript, c.subscript);
    }
  }
}

}  // namespace
