#include "console/platform.hpp"

#include <cstdio>
#include <cstdlib>

namespace zwerpel::platform {

namespace {
const Platform* InUse = nullptr;
}  // namespace

void use(const Platform& platform) { InUse = &platform; }

const Platform& current() {
    if (InUse == nullptr) {
        std::fputs("zwerpel: no platform chosen\n", stderr);
        std::abort();
    }
    return *InUse;
}

void exit_program(int status) {
    current().exit_program(status);
    // A platform's exit_program never returns; should one do so, end here
    // rather than run on past the end of the program.
    std::_Exit(status);
}

}  // namespace zwerpel::platform
