#include "console/platform.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "program/state.hpp"

namespace zwerpel::platform {

namespace {
const Platform* InUse = nullptr;
// When the last tone handed to the speaker ends (on now_ns's clock).
std::int64_t LastToneEnd = 0;
const ResetHook ToneEndReset([] { LastToneEnd = 0; });
}  // namespace

void use(const Platform& platform) { InUse = &platform; }

void play_tone(const Tone& tone) {
    LastToneEnd = std::max(LastToneEnd, tone.start_ns + tone.duration_ns);
    current().play_tone(tone);
}

void end_if_closed() {
    const Platform& platform = current();
    if (platform.take_close == nullptr || !platform.take_close()) return;
    platform.sleep_until(LastToneEnd);
    platform.close_display();
    exit_program(0);
}

const Platform& current() {
    if (InUse == nullptr) {
        std::fputs("zwerpel: no platform chosen\n", stderr);
        std::abort();
    }
    return *InUse;
}

void exit_program(int status) {
    current().exit_program(status);
    // A platform's exit_program never returns; should one do so, end here
    // rather than run on past the end of the program.
    std::_Exit(status);
}

}  // namespace zwerpel::platform
