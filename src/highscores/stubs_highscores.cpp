// Temporary: stands in for the high-score screens until they land.
#include "highscores/display.hpp"
#include "highscores/end_flow.hpp"
#include "highscores/highscore_file.hpp"

namespace zwerpel {
std::array<HighScoreEntry, 7> HighScoreTable{};
void load_high_scores() {}
void save_high_scores() {}
void reset_highscore_state() { HighScoreTable = {}; }
void high_score_flow() {}
void sort_high_scores() {}
void show_high_scores() {}
void show_file_error() {}
}  // namespace zwerpel
