// The recorder: a thin tap on the one key path. While a game is recorded,
// the platform in use is wrapped by one that passes every call on and notes
// each key the console takes, with its look and tick; timer() is tapped for
// the seeds. Nothing is written during play: the demo stays in memory until
// the game is over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "demo/demo_file.hpp"

namespace zwerpel::demo {

// Starts recording the game that begins now, on the platform in use.
// A recording already running is dropped first.
void start_recording();
// Whether a game is being recorded.
bool recording();
// Ends the recording and gives the platform back: the demo of the game, with
// how it ended and its score (the name is the caller's to add).
Demo stop_recording(DemoEnd end, std::int32_t score);
// Drops a recording without a demo (a game the program left).
void drop_recording();

// From now on every game is recorded: play_game's tap starts the recorder
// when a game begins and keeps its demo when the game ends.
void record_every_game();
// The demo of the game that ended last (its name still empty), if any.
const std::optional<Demo>& last_game();
// Forgets it.
void forget_last_game();
// The file of the last game's demo with `name` (code page 437) as its name;
// empty when no game was recorded.
std::vector<std::uint8_t> last_game_file(const std::string& name);

}  // namespace zwerpel::demo
