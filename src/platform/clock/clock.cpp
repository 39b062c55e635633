/*
 * Turns the monotonic clock into a time of day that can be paused. The first use of the origin
 * pairs a monotonic instant with the local time of day; a reading adds the time elapsed since then
 * and subtracts the time spent on hold. monotonic_at inverts that sum, giving a time sleep_to can
 * take. Readings run on past 24 hours without wrapping.
 */
#include "platform/clock/clock.hpp"

#include <cerrno>
#include <ctime>

namespace zwerpel::clock {

namespace {

constexpr std::int64_t kSecondNs = 1'000'000'000;

struct Origin {
    std::int64_t monotonic;        // the monotonic clock at start
    std::int64_t since_midnight;   // local time of day at start
};

// Taken once, at the first reading: where the program clock starts.
const Origin& origin() {
    static const Origin start = [] {
        timespec mono{};
        timespec wall{};
        clock_gettime(CLOCK_MONOTONIC, &mono);
        clock_gettime(CLOCK_REALTIME, &wall);
        tm local{};
        const time_t seconds = wall.tv_sec;
        localtime_r(&seconds, &local);
        const std::int64_t day_seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
        return Origin{mono.tv_sec * kSecondNs + mono.tv_nsec, day_seconds * kSecondNs + wall.tv_nsec};
    }();
    return start;
}

int HoldDepth = 0;
std::int64_t HoldStart = 0;  // monotonic
std::int64_t HeldTotal = 0;

}  // namespace

std::int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * kSecondNs + now.tv_nsec;
}

bool sleep_to(std::int64_t monotonic_ns) {
    const timespec at{static_cast<time_t>(monotonic_ns / 1'000'000'000),
                      static_cast<long>(monotonic_ns % 1'000'000'000)};
    // clock_nanosleep returns its error number directly instead of setting errno.
    return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != EINTR;
}

std::int64_t now_ns() {
    // Fetched before the clock is read, so the very first reading cannot precede its own origin.
    const Origin& start = origin();
    const std::int64_t mono = HoldDepth > 0 ? HoldStart : monotonic_ns();
    return mono - start.monotonic + start.since_midnight - HeldTotal;
}

void hold() {
    if (HoldDepth++ == 0) HoldStart = monotonic_ns();
}

void release() {
    if (HoldDepth == 0) return;
    // Only the outermost release counts: held from 10 s to 15 s adds 5 s, so now_ns resumes where
    // it froze.
    if (--HoldDepth == 0) HeldTotal += monotonic_ns() - HoldStart;
}

bool held() { return HoldDepth > 0; }

std::int64_t monotonic_at(std::int64_t program_ns) {
    const Origin& start = origin();
    return program_ns - start.since_midnight + start.monotonic + HeldTotal;
}

}  // namespace zwerpel::clock
