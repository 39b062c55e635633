/*
 * Keeps no count of its own: the clock's held state decides when the speaker resumes.
 */
#include "platform/terminal/standstill.hpp"

#include "platform/clock/clock.hpp"
#include "platform/speaker/speaker.hpp"

namespace zwerpel::terminal::standstill {

void hold() {
    clock::hold();
    speaker::set_paused(true);
}

void release() {
    clock::release();
    // After two holds, the first release leaves the speaker paused.
    speaker::set_paused(clock::held());
}

}  // namespace zwerpel::terminal::standstill
