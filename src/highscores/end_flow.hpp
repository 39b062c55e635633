#pragma once

namespace zwerpel {

// After a finished game: offers the score to the table, asks for a name, saves, shows.
void high_score_flow();
// Reorders HighScoreTable, highest score first.
void sort_high_scores();

}  // namespace zwerpel
