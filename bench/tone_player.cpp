// Plays a fixed list of tones through the terminal platform's speaker, for
// the tone-accuracy figures: 200, 500 and 800 Hz for 5 ticks, then for 0.2
// tick, each alone with silence around it; then the five falling tones of a
// lost turn, queued back to back. A first tone of 1000 Hz comes before
// them: the speaker opens its device at the first tone, and the figures are
// for a speaker that is running. bench.py records the speaker on a sound
// device that writes a file, measures pitch, length and gaps, and measures
// the CPU of the player's threads on a null device.
#include <utility>

#include "console/platform.hpp"
#include "console/screen.hpp"
#include "console/timing.hpp"
#include "platform/terminal/terminal.hpp"

int main() {
    using namespace zwerpel;
    platform::use(terminal::terminal_platform());
    init_screen();
    sound(1000, 1);
    wait_for_tones();
    delay(0.3);
    const std::pair<int, double> alone[] = {{200, 5}, {500, 5}, {800, 5}, {200, 0.2}, {500, 0.2}, {800, 0.2}};
    for (const auto& [frequency, ticks] : alone) {
        sound(frequency, ticks);
        wait_for_tones();
        delay(0.2);
    }
    for (const int frequency : {500, 400, 300, 200, 100}) sound(frequency, 5);
    wait_for_tones();
    delay(0.3);
    restore_screen();
    // Ends as the program does: the speaker lets its last samples reach the
    // device and closes it (a stream left open at exit is cut off).
    platform::exit_program(0);
}
