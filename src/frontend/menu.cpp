#include "frontend/menu.hpp"

#include "console/screen.hpp"
#include "console/timing.hpp"
#include "highscores/stars.hpp"
#include "program/state.hpp"

namespace zwerpel {

namespace {

bool is_menu_key(const KeyString& key) { return key == "1" || key == "2" || key == "3" || key == "9"; }

}  // namespace

void main_menu() {
    draw_star_background();
    set_color(15, 0);
    print_at(11, 33, "HOOFDMENU");
    print_at(14, 30, "1. Zwerpel spelen");
    print_at(15, 30, "2. Instrukties");
    print_at(16, 30, "3. Hoogste scores bekijken");
    print_at(17, 30, "9. Einde programma");
    print_at(20, 33, "Maak Uw keuze");

    // The buffer is not emptied: a choice typed ahead is taken in the first
    // pass, before any star shows. Keys are read one per pass, so wrong keys
    // typed quickly each get their own tone with a twinkle between them.
    KeyString key;
    for (;;) {
        key = inkey();
        if (is_menu_key(key)) break;
        if (!key.empty()) sound(200, 1);
        twinkle_step();
    }
    MenuChoice = static_cast<std::int16_t>(key[0] - '0');
}

}  // namespace zwerpel
