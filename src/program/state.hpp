// The values several modules share, and the one reset of all program state.
// This module sits at the bottom of the program: it includes nothing of it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zwerpel {

// The main-menu entry picked last: 1 play, 2 instructions, 3 high scores, 9 end.
extern std::int16_t MenuChoice;
// Result of the last high-score file operation: 0, or the error number.
extern std::int16_t FileErrorCode;
// Players whose scores the end-of-game flow examines; 1 for the whole run.
extern std::int16_t PlayerCount;
// Scores of players 1 and 2 (index 0 is unused); a game counts in entry 1.
extern std::array<std::int32_t, 3> PlayerScores;
// The key the game's key loop read last (a KeyString); the end of a turn
// looks at it to see an Esc.
extern std::string LastKey;

// Every module that keeps program-wide values of its own defines one of these,
// in the file that holds those values, with the function that puts them back.
class ResetHook {
public:
    explicit ResetHook(void (*reset)());
};

// Puts every program-wide value of every module back to its start-up state:
// the shared values above, then each registered module's own.
// Used between tests and benchmark runs.
void reset_program_state();

}  // namespace zwerpel
