// The star background shared by the front-end and high-score screens, the
// twinkling stars, and the main menu.
#pragma once

namespace zwerpel {

void draw_star_background();
void twinkle_step();
void main_menu();

}  // namespace zwerpel
