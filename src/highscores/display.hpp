// The high-score table screen and the file-error box.
#pragma once

namespace zwerpel {

// Blanks rows 10 to 22 (columns 5 to 75) in white on black and draws the
// heading and the six ranks of HighScoreTable. With `placeholder_names` false
// an entry named by the placeholder shows no name, so its field is empty for
// the name editor.
void draw_high_score_table(bool placeholder_names);

// The table with twinkling stars, until a key.
void show_high_scores();
// Choice 3's table: as show_high_scores; where the table keeps the games of
// its entries (and they can be watched), row 24 says so, and the digit of
// such a rank plays its game again, after which the table shows again.
void show_high_scores_to_watch();
// The framed message for FileErrorCode, until a key.
void show_file_error();

}  // namespace zwerpel
