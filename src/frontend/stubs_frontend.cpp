// Temporary: stands in for the front-end screens until they land.
#include "frontend/instructions.hpp"
#include "frontend/menu.hpp"
#include "frontend/title.hpp"
#include "frontend/entry.hpp"

namespace zwerpel {
void draw_star_background() {}
void twinkle_step() {}
void main_menu() { MenuChoice = 9; }
void title_screen() {}
void show_instructions() {}
}  // namespace zwerpel
