// Temporary: a do-nothing terminal until the ncurses platform lands.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "console/platform.hpp"

namespace zwerpel::platform {
bool open_display() { return false; }
void close_display() {}
void present(const ScreenModel&) {}
bool poll_key(KeyString&) { return false; }
// The long sleep keeps a caller that loops on poll_key from spinning.
void wait_for_input() { std::this_thread::sleep_for(std::chrono::hours(1)); }
std::int64_t now_ns() {
    // Steady, so setting the system's time cannot shift a deadline.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
void sleep_until(std::int64_t deadline_ns) {
    // At 5 ms, a deadline of 8 ms sleeps 3 ms; one of 4 ms returns at once.
    const auto d = deadline_ns - now_ns();
    if (d > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(d));
}
void play_tone(const Tone&) {}
void exit_program(int status) { std::exit(status); }
}  // namespace zwerpel::platform
