// exact_scale against 128-bit arithmetic where the compiler has it, over the
// edges of each ratio the clock, the tones and the speaker use.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "console/exact_scale.hpp"
#include "console/timing.hpp"

namespace zwerpel::testing {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

struct Ratio {
    std::int64_t mul, add, div;
};

// The clock's tick, a tick's start, a tone unit (over 80), and the speaker's
// sample at the lowest, a common and the largest rate; and small ratios.
const Ratio kRatios[] = {
    {182065, 0, 10'000'000'000'000},         {10'000'000'000'000, 182064, 182065},
    {125'000'000'000, 36413, 72826},         {8000, 500'000'000, 1'000'000'000},
    {48000, 500'000'000, 1'000'000'000},     {2'147'483'647, 500'000'000, 1'000'000'000},
    {3, -2, 7},                              {0, 5, 3},          {1000, -999'999, 7},
    {1, 0, 1},
};

std::vector<std::int64_t> edge_values(const Ratio& r) {
    std::vector<std::int64_t> values = {0, 1, -1, 2, -2, kMax, kMin, kMax - 1, kMin + 1};
    // Around multiples of the divisor, and around where the quotient leaves 64 bits.
    for (const std::int64_t k : {1LL, 2LL, 3LL, 1000LL, 123'456'789LL}) {
        for (const std::int64_t d : {-1LL, 0LL, 1LL}) {
            if (k <= (kMax - 1) / r.div) {
                values.push_back(k * r.div + d);
                values.push_back(-(k * r.div + d));
            }
        }
    }
    if (r.mul > r.div) {
        const std::int64_t edge = kMax / r.mul * r.div;
        for (const std::int64_t d : {-2LL, -1LL, 0LL, 1LL, 2LL}) {
            values.push_back(edge + d);
            values.push_back(-edge - d);
        }
    }
    std::uint64_t x = 0x9E3779B97F4A7C15u;  // a fixed spread of 64-bit values
    for (int i = 0; i < 2000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        values.push_back(static_cast<std::int64_t>(x >> (i % 64)) * (i % 2 ? -1 : 1));
    }
    return values;
}

TEST(ExactScaleTest, EveryRatioInUseFits) {
    for (const Ratio& r : kRatios) EXPECT_TRUE(scale_exact_fits(r.mul, r.add, r.div)) << r.mul << "/" << r.div;
    EXPECT_FALSE(scale_exact_fits(10'000'000'000'000, 0, 5'826'080)) << "a tone unit unreduced does not";
    EXPECT_FALSE(scale_exact_fits(1, 0, 0));
    EXPECT_FALSE(scale_exact_fits(-1, 0, 1));
}

TEST(ExactScaleTest, KnownValues) {
    struct Case {
        std::int64_t a;
        Ratio r;
        std::int64_t expected;
    };
    const Case cases[] = {
        {10'000'000'000'000, kRatios[0], 182065},
        {-10'000'000'000'000, kRatios[0], -182065},
        {-1, kRatios[0], 0},  // toward zero, not down
        {1, kRatios[1], 54'925'439},
        {182065, kRatios[1], 10'000'000'000'000},
        {-1, kRatios[1], -54'925'437},  // (-10^13 + 182064) / 182065, toward zero
        {32, kRatios[2], 54'925'439},
        {1'000'000'001, kRatios[4], 48000},
        {kMax, kRatios[1], kMax},  // beyond 64 bits: the largest value
        {kMin, kRatios[1], kMin},
        {-3, {3, -2, 7}, -1},
        {kMax, {0, 5, 3}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scale_exact(c.a, c.r.mul, c.r.add, c.r.div), c.expected)
            << "(" << c.a << " * " << c.r.mul << " + " << c.r.add << ") / " << c.r.div;
    }
}

TEST(ExactScaleTest, TheClockAndTheTonesKeepTheirValues) {
    EXPECT_EQ(tick_at(tick_start_ns(1'573'039)), 1'573'039);
    EXPECT_EQ(tone_units_ns(1), 1'716'420);  // 10^13 / 5826080 = 1716419.96
    EXPECT_EQ(tone_units_ns(67'108'864LL * 32), 3'685'983'796'995'579);
}

#ifdef __SIZEOF_INT128__
TEST(ExactScaleTest, MatchesWideArithmetic) {
    for (const Ratio& r : kRatios) {
        for (const std::int64_t a : edge_values(r)) {
            const __int128 wide = (static_cast<__int128>(a) * r.mul + r.add) / r.div;
            const std::int64_t expected = wide > kMax ? kMax : wide < kMin ? kMin : static_cast<std::int64_t>(wide);
            ASSERT_EQ(scale_exact(a, r.mul, r.add, r.div), expected)
                << "(" << a << " * " << r.mul << " + " << r.add << ") / " << r.div;
        }
    }
}
#endif

}  // namespace
}  // namespace zwerpel::testing
