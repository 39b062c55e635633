// Prints the program state of a process that has run nothing, then plays the
// reference session in a temporary directory and prints its digest.
#include <cstdio>

#include "support/session.hpp"

int main() {
    using namespace zwerpel::testing;
    std::printf("%s\n", state_dump().c_str());
    ScopedWorkDir dir;
    std::printf("%s\n", play_session(kReferenceSession).c_str());
    return 0;
}
