// The player: plays a demo's game again on the platform in use, above the
// seam, the same way for every front end.
//
// While it plays, the platform in use is wrapped by one that hands the
// console the demo's keys at their looks and its seeds, and keeps a clock of
// its own: the demo's time, which the real clock paces at the chosen speed
// (or not at all, flat out). The platform's own keys are the replay's
// controls: Space pauses and resumes, + and - change the speed (1/4x to
// 16x), . steps one tick while paused, Esc ends the replay. A status line on
// the bottom row, below the game's counters, says it is a replay, the speed
// and the tick.
#pragma once

#include <cstdint>
#include <string>

#include "demo/demo_file.hpp"

namespace zwerpel::demo {

struct ReplayOptions {
    bool paced = true;       // follow the demo's time; false: flat out
    bool shown = true;       // present the screens (false: nothing is drawn)
    bool status = true;      // with the status line on the bottom row
    bool controls = true;    // the platform's keys steer the replay
    bool sounded = true;     // tones go to the speaker (paced: at 1x only; flat out: on the demo's clock)
    bool hold_at_end = true; // after the game, the last screen stays until a key
    bool digest = false;     // keep the result's digest (a few microseconds a frame)
    int speed = 2;           // index into the speeds 1/4x 1/2x 1x 2x 4x 8x 16x
    std::int64_t max_ticks = -1;  // stop past this many ticks of the demo; -1: no limit
    // Told the result when the game has come to its end, before the last
    // screen is held (for the tests that compare front ends).
    void (*at_end)(const struct ReplayResult& result) = nullptr;
};

struct ReplayResult {
    enum class End {
        Finished,   // the game came to its end
        Stopped,    // Esc
        RanOut,     // the game waited for a key the demo does not have
        Desync,     // the game went another way than the demo's
        TickLimit,  // max_ticks passed
    };
    End end = End::Finished;
    std::string why;                 // for all but Finished and Stopped: one Dutch line
    bool game_over = false;          // the game ended by its last turn (not Esc)
    std::int32_t score = 0;          // the score the replay ended with
    std::int64_t ticks = 0;          // the demo's ticks played
    std::uint64_t frames = 0;        // screens presented by the game
    // With ReplayOptions::digest, a digest (FNV-1a) of every screen the game
    // presented and every tone it sounded, on the demo's clock: the same on
    // every front end for the same demo, so that replays can be compared
    // across them.
    std::uint64_t digest = 0;
};

// "finished 1639 4693 2345 0123456789abcdef": how it ended (finished,
// stopped, ran-out, desync, tick-limit), score, ticks, frames and digest, for
// the tests that compare replays across front ends.
std::string result_line(const ReplayResult& result);

// The speeds, in quarters: 1/4x ... 16x.
inline constexpr int kSpeeds = 7;
inline constexpr int kSpeedQuarters[kSpeeds] = {1, 2, 4, 8, 16, 32, 64};
// "1/4x", "1x", "16x" ...
std::string speed_text(int speed);

// Plays `demo`'s game from its start to its end (or until Esc, a desync, or
// the limit) and gives the platform back. Program-wide state is the game's
// as it would be after such a game; the tone queue is emptied before and
// after (its times are the demo's, not the machine's).
ReplayResult replay(const Demo& demo, const ReplayOptions& options);

// The status line as the player shows it (for its tests).
std::string status_line(int speed, bool paused, std::int64_t tick, std::int64_t end_tick, bool finished);

}  // namespace zwerpel::demo
