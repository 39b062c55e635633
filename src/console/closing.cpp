// The end of the program when the machine asks for it (a window's close):
// the same steps as the menu's "end", taken by the console after a wait.
#include "console/platform.hpp"
#include "console/screen.hpp"
#include "console/timing.hpp"

namespace zwerpel::platform {

void end_if_closed() {
    const Platform& platform = current();
    if (platform.take_close == nullptr || !platform.take_close()) return;
    wait_for_tones();
    restore_screen();
    exit_program(0);
}

}  // namespace zwerpel::platform
