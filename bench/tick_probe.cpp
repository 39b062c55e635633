// A reference for the pacing figures: sleeps to absolute deadlines 109.86 ms
// apart (two clock ticks) and writes a line at each, as a game tick would.
// The spread of its intervals, seen through the same pseudo-terminal, is what
// the machine and the recorder add on their own.
#include <time.h>
#include <unistd.h>

int main() {
    constexpr long kIntervalNs = 109'860'000;
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    for (int i = 0; i < 51; ++i) {
        at.tv_nsec += kIntervalNs;
        if (at.tv_nsec >= 1'000'000'000) {
            at.tv_nsec -= 1'000'000'000;
            ++at.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        if (write(STDOUT_FILENO, "tick\r\n", 6) != 6) return 1;
    }
    return 0;
}
