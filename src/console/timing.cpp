#include "console/timing.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>

#include "console/errors.hpp"
#include "console/exact_scale.hpp"
#include "console/platform.hpp"
#include "console/screen.hpp"
#include "program/state.hpp"

namespace zwerpel {

namespace {

// 18.2065 ticks a second, as an exact ratio: 182065 ticks per 10^13 ns.
constexpr std::int64_t kTickNumerator = 182065;
constexpr std::int64_t kTickDenominatorNs = 10'000'000'000'000;
// A tone unit, 1/32 tick, is 10^13 / (32 * 182065) ns; over 80 (which divides
// the rounding's half denominator too) the same ratio fits exact_scale.
constexpr std::int64_t kUnitReduce = 80;
static_assert(scale_exact_fits(kTickNumerator, 0, kTickDenominatorNs));
static_assert(scale_exact_fits(kTickDenominatorNs, kTickNumerator - 1, kTickNumerator));
static_assert((kTickNumerator * 32) % (2 * kUnitReduce) == 0 && kTickDenominatorNs % kUnitReduce == 0);
static_assert(scale_exact_fits(kTickDenominatorNs / kUnitReduce, kTickNumerator * 16 / kUnitReduce,
                               kTickNumerator * 32 / kUnitReduce));
constexpr std::int64_t kDayNs = 86'400'000'000'000;

// Tones that have been scheduled and may not have started yet, oldest first:
// a fixed ring, since sound never lets more than kToneQueueSize wait and a
// click in every other game tick should not allocate.
struct ToneRing {
    std::array<Tone, kToneQueueSize> tones{};
    int first = 0;
    int count = 0;

    bool empty() const { return count == 0; }
    int size() const { return count; }
    const Tone& front() const { return tones[first]; }
    void pop_front() {
        first = (first + 1) % kToneQueueSize;
        --count;
    }
    void push_back(const Tone& tone) {
        tones[(first + count) % kToneQueueSize] = tone;
        ++count;
    }
    void clear() { first = count = 0; }
};

ToneRing ToneQueue;
std::int64_t LastToneEnd = 0;

std::uint32_t RandomState = 0x2545F491u;
std::deque<double> ScriptedRnd;
TimerTap Tap = nullptr;

void forget_started_tones(std::int64_t now) {
    while (!ToneQueue.empty() && ToneQueue.front().start_ns <= now) ToneQueue.pop_front();
}

// A 32-bit avalanche mix (the finaliser of MurmurHash3): every state bit
// reaches every output bit, so consecutive Weyl states give unrelated numbers.
std::uint32_t mix32(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return x;
}

}  // namespace

std::int64_t tick_at(std::int64_t ns) {
    return scale_exact(ns, kTickNumerator, 0, kTickDenominatorNs);
}

std::int64_t tick_start_ns(std::int64_t tick) {
    return scale_exact(tick, kTickDenominatorNs, kTickNumerator - 1, kTickNumerator);
}

std::int64_t tone_units_ns(std::int64_t units) {
    // (units * 10^13 + half the denominator) / (32 * 182065), rounded to the nearest ns.
    return scale_exact(units, kTickDenominatorNs / kUnitReduce, kTickNumerator * 16 / kUnitReduce,
                       kTickNumerator * 32 / kUnitReduce);
}

bool sound(int frequency, double duration_ticks) {
    if (frequency < 37 || frequency > 32767) return fail(error::IllegalFunctionCall);
    if (!(duration_ticks >= 0.0 && duration_ticks <= 67'108'864.0)) return fail(error::IllegalFunctionCall);
    std::int64_t units = static_cast<std::int64_t>(round_half_even(duration_ticks * 32.0));
    if (units == 0) units = 1;

    std::int64_t now = platform::now_ns();
    forget_started_tones(now);
    if (ToneQueue.size() >= kToneQueueSize) {
        present_screen();
        platform::sleep_until(ToneQueue.front().start_ns);
        now = platform::now_ns();
        forget_started_tones(now);
    }
    Tone tone;
    tone.start_ns = std::max(now, LastToneEnd);
    tone.duration_ns = tone_units_ns(units);
    tone.frequency = frequency;
    tone.units = static_cast<int>(units);
    ToneQueue.push_back(tone);
    LastToneEnd = tone.start_ns + tone.duration_ns;
    platform::play_tone(tone);
    return true;
}

int tones_waiting() {
    forget_started_tones(platform::now_ns());
    return ToneQueue.size();
}

void forget_tones() {
    ToneQueue.clear();
    LastToneEnd = 0;
}

void wait_for_tones() {
    present_screen();
    platform::sleep_until(LastToneEnd);
    forget_started_tones(platform::now_ns());
}

bool delay(double seconds) {
    if (!(seconds >= 0.0 && seconds <= 86'400.0)) return fail(error::IllegalFunctionCall);
    present_screen();
    const auto ticks = static_cast<std::int64_t>(round_half_even(seconds * kTicksPerSecond));
    if (ticks == 0) return true;
    // Waiting for n changes of the tick count is waiting for the start of the
    // n-th tick after the current one; the first change may come at any moment.
    platform::sleep_until(tick_start_ns(tick_at(platform::now_ns()) + ticks));
    return true;
}

double timer() {
    const std::int64_t since_midnight = platform::now_ns() % kDayNs;
    std::int64_t tick = tick_at(since_midnight);
    if (Tap != nullptr) tick = Tap(tick);
    return static_cast<double>(tick) / kTicksPerSecond;
}

void tap_timer(TimerTap tap) { Tap = tap;
}

double rnd() {
    if (!ScriptedRnd.empty()) {
        const double value = ScriptedRnd.front();
        ScriptedRnd.pop_front();
        return value;
    }
    RandomState += 0x9E3779B9u;
    return mix32(RandomState) / 4294967296.0;
}

void randomize(double seed) {
    // The program's seeds are times of day in seconds. Counted in steps of
    // 1/32768 s a whole day fits in 32 bits, with some 1,800 steps between
    // two clock ticks, so every tick of a day has a count of its own, and
    // mix32 (one-to-one) gives it a state of its own. A count's upper half,
    // 0 for every time of day, is folded in for other seeds; a seed too large
    // to count, or no number at all, is taken by its bit pattern.
    std::uint64_t count = 0;
    if (std::isfinite(seed) && std::fabs(seed) < 0x1p47) {
        count = static_cast<std::uint64_t>(static_cast<std::int64_t>(std::floor(seed * 32768.0)));
    } else {
        std::memcpy(&count, &seed, sizeof count);
    }
    RandomState = mix32(static_cast<std::uint32_t>(count) ^ mix32(static_cast<std::uint32_t>(count >> 32)));
}

void script_rnd(std::vector<double> values) { ScriptedRnd.assign(values.begin(), values.end()); }

void reset_timing_state() {
    ToneQueue.clear();
    LastToneEnd = 0;
    RandomState = 0x2545F491u;
    ScriptedRnd.clear();
    Tap = nullptr;
}

namespace {
const ResetHook TimingReset(reset_timing_state);
}  // namespace

}  // namespace zwerpel
