// The end of the program, whether the menu or the machine asks for it.
#include "console/closing.hpp"

#include "console/platform.hpp"
#include "console/screen.hpp"
#include "console/timing.hpp"

namespace zwerpel {

void end_program() {
    wait_for_tones();
    restore_screen();
    platform::exit_program(0);
}

namespace platform {

void end_if_closed() {
    const Platform& platform = current();
    if (platform.take_close == nullptr || !platform.take_close()) return;
    end_program();
}

}  // namespace platform

}  // namespace zwerpel
