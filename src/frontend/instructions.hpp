#pragma once

namespace zwerpel {

// The rules of the game, drawn over the menu's screen; any key returns.
void show_instructions();

}  // namespace zwerpel
