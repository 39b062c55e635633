// Tones, pauses, the clock and random numbers under the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "support/fixture.hpp"

namespace zwerpel::testing {
namespace {

using TimingTest = HeadlessTest;

// Rounded up from 54925438.7 ns, which is why the comparisons against it below allow 1 ns.
constexpr std::int64_t kTickNs = 54'925'439;  // 1 / 18.2065 s, to the nanosecond

TEST_F(TimingTest, TheTickGridHas18Point2065TicksASecond) {
    // 182065 ticks fill 10000 s exactly, so this value involves no rounding.
    EXPECT_EQ(tick_start_ns(182'065), 10'000'000'000'000);
    EXPECT_NEAR(static_cast<double>(tick_start_ns(1)), kTickNs, 1.0);
    // The two checks pin each boundary from both sides: a tick's start is the first nanosecond
    // that counts as that tick. A start rounded down would still belong to the tick before.
    for (const std::int64_t tick : {1LL, 17LL, 1'573'039LL}) {
        EXPECT_EQ(tick_at(tick_start_ns(tick)), tick);
        EXPECT_EQ(tick_at(tick_start_ns(tick) - 1), tick - 1);
    }
}

TEST_F(TimingTest, DelayCountsTickChanges) {
    struct Case {
        double seconds;
        std::int64_t ticks;
    };
    // Seconds times 18.2065, rounded to the nearest tick: 0.1 s is 1.82 and gives 2, 1.5 s is
    // 27.31 and gives 27, 0.02 s is 0.36 and gives no wait at all.
    for (const Case c : {Case{0.1, 2}, Case{1.5, 27}, Case{2, 36}, Case{3, 55}, Case{0.02, 0}, Case{0.03, 1}}) {
        SCOPED_TRACE(c.seconds);
        headless::reset(tick_start_ns(100));
        EXPECT_TRUE(delay(c.seconds));
        EXPECT_EQ(headless::now(), tick_start_ns(100 + c.ticks)) << "from the start of a tick, n whole ticks";
        // 1000 ns before tick 101. The delay ends on the same tick as before, so 0.03 s (one tick
        // change) lasts only 1000 ns here.
        const std::int64_t late = tick_start_ns(101) - 1000;
        headless::reset(late);
        delay(c.seconds);
        EXPECT_EQ(headless::now(), c.ticks == 0 ? late : tick_start_ns(100 + c.ticks))
            << "late in a tick, the first change comes soon";
    }
}

TEST_F(TimingTest, DelayRefusesOutOfRangeSeconds) {
    // NaN needs its own case because it compares false with both ends of a range.
    for (const double seconds : {-1.0, 86'400.5, std::nan("")}) {
        LastError = 0;
        const std::int64_t before = headless::now();
        EXPECT_FALSE(delay(seconds));
        EXPECT_EQ(LastError, 5);
        // A refused delay must leave the clock where it was.
        EXPECT_EQ(headless::now(), before);
    }
    EXPECT_TRUE(delay(0));
}

TEST_F(TimingTest, TimerCountsWholeTicksSinceMidnight) {
    headless::reset(tick_start_ns(1000) + 10);
    const double first = timer();
    // The last nanosecond of tick 1000.
    headless::advance_to(tick_start_ns(1001) - 1);
    EXPECT_EQ(timer(), first) << "twice within one tick";
    EXPECT_DOUBLE_EQ(first, 1000 / kTicksPerSecond);
    headless::advance_to(tick_start_ns(1001));
    EXPECT_GT(timer(), first);
    // A day is 1573041.6 ticks, so midnight falls inside a tick. Counting on from the day before
    // would give 1573044 here instead of 3.
    headless::advance_to(86'400'000'000'000 + tick_start_ns(3));
    EXPECT_DOUBLE_EQ(timer(), 3 / kTicksPerSecond) << "the count restarts at midnight";
}

TEST_F(TimingTest, ToneDurationsAreWhole32ndsOfATickRoundedToEven) {
    struct Case {
        double ticks;
        int units;
    };
    // Ticks times 32: 0.2 is 6.4 and gives 6, while 1.5 and 2.5 units both go to the even 2. Half
    // a unit rounds to 0 and, like a duration of 0, is raised to the shortest tone of 1 unit.
    const Case cases[] = {{0.2, 6}, {1, 32}, {2, 64}, {5, 160}, {0, 1}, {0.5 / 32, 1}, {1.5 / 32, 2}, {2.5 / 32, 2}};
    for (const Case& c : cases) EXPECT_TRUE(sound(500, c.ticks));
    ASSERT_EQ(headless::tones().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].ticks);
        EXPECT_EQ(headless::tones()[i].units, cases[i].units);
        EXPECT_NEAR(static_cast<double>(headless::tones()[i].duration_ns), cases[i].units * kTickNs / 32.0, 1.0);
    }
}

TEST_F(TimingTest, QueuedTonesReturnAtOnceAndPlayBackToBack) {
    headless::reset(1'000'000'000);
    for (const int f : {500, 400, 300, 200, 100}) ASSERT_TRUE(sound(f, 5));
    EXPECT_EQ(headless::now(), 1'000'000'000) << "sound never waits for its tone";
    const auto& tones = headless::tones();
    ASSERT_EQ(tones.size(), 5u);
    EXPECT_EQ(tones[0].start_ns, 1'000'000'000);
    for (std::size_t i = 1; i < tones.size(); ++i)
        EXPECT_EQ(tones[i].start_ns, tones[i - 1].start_ns + tones[i - 1].duration_ns) << "no gap, no overlap";
    const std::int64_t total = tones.back().start_ns + tones.back().duration_ns - tones[0].start_ns;
    // 25 ticks over 18.2065 is 1.373 s.
    EXPECT_NEAR(total / 1e9, 1.373, 0.001);
    EXPECT_EQ(tones_waiting(), 4) << "the first one is sounding";
}

TEST_F(TimingTest, AToneQueuedOnAnIdleSpeakerStartsNow) {
    sound(200, 1);
    // The first tone lasts about 55 ms and is long over, so the second must start at the present
    // time and not at the first one's end.
    headless::advance_to(1'000'000'000);
    sound(300, 1);
    EXPECT_EQ(headless::tones()[1].start_ns, 1'000'000'000);
    EXPECT_EQ(tones_waiting(), 0);
}

TEST_F(TimingTest, SoundWaitsForRoomOnlyWhen32TonesWait) {
    for (int i = 0; i < 33; ++i) ASSERT_TRUE(sound(200, 1));
    EXPECT_EQ(headless::now(), 0) << "one sounding and 32 waiting: no wait yet";
    EXPECT_EQ(tones_waiting(), 32);
    // The 34th tone finds the queue full. Once tone 1 starts to sound, 31 are left waiting, and
    // this one makes 32 again.
    sound(300, 1);
    EXPECT_EQ(headless::now(), headless::tones()[1].start_ns) << "returns when the oldest waiting tone starts";
    EXPECT_EQ(tones_waiting(), 32);
}

TEST_F(TimingTest, WaitForTonesReturnsWhenTheLastToneEnds) {
    sound(500, 5);
    sound(800, 2);
    wait_for_tones();
    const Tone& last = headless::tones().back();
    EXPECT_EQ(headless::now(), last.start_ns + last.duration_ns);
    wait_for_tones();
    EXPECT_EQ(headless::now(), last.start_ns + last.duration_ns) << "nothing queued: returns at once";
}

TEST_F(TimingTest, SoundRefusesLowFrequenciesAndBadDurations) {
    struct Case {
        int frequency;
        double ticks;
    };
    // 36 and 37 lie on either side of the lowest accepted frequency.
    for (const Case c : {Case{36, 1}, Case{0, 1}, Case{-500, 1}, Case{37, -0.1}, Case{500, 67'108'865}}) {
        LastError = 0;
        EXPECT_FALSE(sound(c.frequency, c.ticks));
        EXPECT_EQ(LastError, 5);
    }
    EXPECT_TRUE(headless::tones().empty());
    EXPECT_TRUE(sound(37, 1));
}

TEST(SpeakerPitch, IsTheTimerClockOverTheWholeDivisor) {
    // The divisor is cut down, not rounded: 1193182 / 500 is 2386.36 and gives 2386, and 1193182 /
    // 200 is 5965.91 and still gives 5965.
    EXPECT_NEAR(speaker_pitch(500), 500.08, 0.005);
    EXPECT_NEAR(speaker_pitch(200), 1193182.0 / 5965, 1e-9);
    EXPECT_NEAR(speaker_pitch(800), 1193182.0 / 1491, 1e-9);
}

TEST_F(TimingTest, RndStaysInTheUnitIntervalAndRepeatsForASeed) {
    randomize(1234.5);
    std::vector<double> first;
    std::set<double> distinct;
    double sum = 0;
    for (int i = 0; i < 100'000; ++i) {
        const double r = rnd();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        first.push_back(r);
        distinct.insert(r);
        sum += r;
        // A number from 1 to 78 drawn this way must not reach 79, which holds only while rnd stays
        // below 1.
        ASSERT_LE(std::floor(78 * r + 1), 78);
    }
    // The mean of this many even draws strays by about 0.0009, so 0.005 leaves ample room.
    EXPECT_NEAR(sum / 100'000, 0.5, 0.005);
    EXPECT_GT(distinct.size(), 99'990u) << "finer than 2^-31 in practice: repeats are rare";
    randomize(1234.5);
    for (const double expected : first) ASSERT_EQ(rnd(), expected);
}

// Sorts 32-bit numbers in two counting passes of 16 bits; std::sort of
// millions of numbers takes seconds in an unoptimised sanitizer build.
void sort_numbers(std::vector<std::uint32_t>& numbers) {
    std::vector<std::uint32_t> sorted(numbers.size());
    // The low half goes first: the second pass keeps the order of numbers with equal high halves,
    // so they stay sorted by their low halves.
    for (const int shift : {0, 16}) {
        // One slot more than there are digits, since each digit is counted one place up and 65535
        // lands in slot 65536.
        std::vector<std::size_t> next(65'537, 0);
        for (const std::uint32_t n : numbers) ++next[((n >> shift) & 0xFFFF) + 1];
        // Afterwards next[d] is how many numbers have a smaller digit, which is where the first d
        // belongs. Digits 2, 0, 2 put the 0 at place 0 and the 2s at places 1 and 2.
        for (std::size_t digit = 1; digit < next.size(); ++digit) next[digit] += next[digit - 1];
        // Reading forwards and stepping the place up after each store keeps equal digits in their
        // order, which the second pass relies on.
        for (const std::uint32_t n : numbers) sorted[next[(n >> shift) & 0xFFFF]++] = n;
        numbers.swap(sorted);
    }
}

TEST_F(TimingTest, EveryClockTickOfADaySeedsASequenceOfItsOwn) {
    // The seed the program passes is timer(). The first number drawn tells
    // the states apart, since rnd gives each state a number of its own, a
    // whole multiple of 2^-32.
    const std::int64_t ticks_a_day = tick_at(86'400'000'000'000 - 1) + 1;
    // 86400 s times 18.2065 is 1573041.6, so the day touches ticks 0 to 1573041, the last one cut
    // off by midnight.
    ASSERT_EQ(ticks_a_day, 1'573'042);
    std::vector<std::uint32_t> firsts;
    firsts.reserve(ticks_a_day);
    for (std::int64_t tick = 0; tick < ticks_a_day; ++tick) {
        headless::advance_to(tick_start_ns(tick));
        randomize(timer());
        // The product is a whole number below 2^32, so the cast loses nothing and different draws
        // stay different.
        firsts.push_back(static_cast<std::uint32_t>(rnd() * 4294967296.0));
    }
    sort_numbers(firsts);
    // Sorting has put equal numbers side by side. Chance alone would give some 288 equal pairs
    // among this many 32-bit draws, so finding none depends on how randomize spreads its seeds.
    const auto same = std::adjacent_find(firsts.begin(), firsts.end());
    if (same != firsts.end()) ADD_FAILURE() << "two ticks draw the same first number, " << *same;
}

TEST_F(TimingTest, ScriptedRndValuesComeFirst) {
    script_rnd({0.25, 0.75});
    EXPECT_EQ(rnd(), 0.25);
    EXPECT_EQ(rnd(), 0.75);
    // With the script used up, rnd draws from its generator again, so only the range can be
    // checked.
    const double drawn = rnd();
    EXPECT_GE(drawn, 0.0);
    EXPECT_LT(drawn, 1.0);
}

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    EXPECT_EQ(round_half_even(0.5), 0);
    EXPECT_EQ(round_half_even(1.5), 2);
    EXPECT_EQ(round_half_even(2.5), 2);
    EXPECT_EQ(round_half_even(-2.5), -2);
    EXPECT_EQ(round_half_even(80.5), 80);
    // A start value other than the expected result shows that to_int16 really stores.
    std::int16_t out = 7;
    EXPECT_TRUE(to_int16(32767.4, out));
    EXPECT_EQ(out, 32767);
    LastError = 0;
    // 32767.5 lies halfway and goes to the even 32768, one past the largest 16-bit value, while
    // 32767.4 above still rounds down to fit.
    EXPECT_FALSE(to_int16(32767.5, out));
    EXPECT_EQ(LastError, 6);
    EXPECT_EQ(out, 32767) << "nothing stored on overflow";
}

}  // namespace
}  // namespace zwerpel::testing
