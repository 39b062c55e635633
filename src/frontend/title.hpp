#pragma once

namespace zwerpel {

// The opening screen; returns on space, ends the program on Esc.
void title_screen();

}  // namespace zwerpel
