// Checks that a demo's game is what it says: replays it, flat out, on the
// headless platform in this process, and compares the end of the game with
// the score the demo carries.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zwerpel::demo {

struct Verdict {
    bool ok = false;
    std::string reason;        // one Dutch line: why not (or what was proven)
    std::int32_t score = 0;    // the score the replay reached
    std::string name;          // the demo's name, code page 437
    std::uint64_t ticks = 0;   // the clock ticks the replay played
};

// Replays the demo on the headless platform in this process (program-wide
// state: one at a time), to the end of its game, at most max_ticks; ok only
// when the replay ends the game, by its last turn, with the demo's own score.
// reason: one Dutch line (damaged demo, other version, score not reached, ...).
// Resets every program-wide value before and leaves the headless platform in
// use.
Verdict verify_demo(std::span<const std::uint8_t> bytes, std::uint64_t max_ticks);

}  // namespace zwerpel::demo
