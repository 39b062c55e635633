// The star background of the title, the menu and the high-score screens, and
// the stars that twinkle on it.
#pragma once

namespace zwerpel {

// Clears the screen in light cyan on black and draws the fixed star field
// over rows 1-6. The caller draws its own text over rows 7-25 afterwards.
void draw_star_background();

// One step of the twinkling: three stars (light grey) on blank cells of rows
// 7-23, columns 1-78, a delay of 0.1 s, then blanks over them again. Only
// blank cells are taken, so the text on the screen stays whole. Called in a
// loop by screens that wait for a key; the key is looked for between steps.
void twinkle_step();

}  // namespace zwerpel
