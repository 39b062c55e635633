// The high-score table and its file, "ZWERPEL.HS".
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zwerpel {

struct HighScoreEntry {
    std::string name;  // code page 437, 15 characters as loaded
    std::int32_t score = 0;
};

// Ranks 1 to 6 (index 0 is unused); rank 1 is the best.
extern std::array<HighScoreEntry, 7> HighScoreTable;

void load_high_scores();
void save_high_scores();

// Back to the start-up state: empty names, scores 0.
void reset_highscore_state();

}  // namespace zwerpel
