#include "platform/terminal/events.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <ctime>

#include "platform/clock/clock.hpp"
#include "platform/speaker/speaker.hpp"
#include "platform/terminal/display.hpp"
#include "platform/terminal/key_input.hpp"
#include "platform/terminal/output.hpp"
#include "platform/terminal/signals.hpp"
#include "platform/terminal/standstill.hpp"
#include "platform/terminal/tty_modes.hpp"

namespace zwerpel::terminal::events {

namespace {

bool HungUp = false;  // the terminal's input reported a hang-up

void suspend() {
    output::write_all(display::leave_bytes());
    tty::use_shell_modes();
    standstill::hold();
    signals::stop_process();
    // Continued in the background (bg): the terminal belongs to someone
    // else, so stop again until brought to the foreground.
    while (!tty::in_foreground()) signals::stop_process();
    // The shell may have changed its modes meanwhile.
    tty::take_shell_modes();
    tty::use_program_modes();
    arm_crash_restore();
    output::write_all(display::enter_bytes());
    signals::take_continue();
    standstill::release();
    display::fit_to_size();
}

}  // namespace

void arm_crash_restore() {
    signals::arm_crash_restore(output::fd(), display::leave_bytes(), STDIN_FILENO, tty::shell_modes());
}

int ending_signal() {
    const int sig = signals::terminating_signal();
    if (sig != 0) return sig;
    return HungUp || output::lost() || keys::input_ended() ? SIGHUP : 0;
}

void act() {
    if (signals::take_suspend()) suspend();
    const bool continued = signals::take_continue();
    // Stopped and continued from outside: the modes may have been reset.
    if (continued) tty::use_program_modes();
    if (signals::take_resize() || continued) display::fit_to_size();
}

void wait(std::int64_t until, bool input) {
    std::int64_t limit = until;
    if (display::blinking_by_hand()) {
        const std::int64_t toggle = display::next_blink_change();
        if (limit < 0 || toggle < limit) limit = toggle;
    }
    // With a key held, the terminal's input is watched for a hang-up only:
    // further keys wait in the terminal.
    const short watch = input && !keys::holding() ? POLLIN : 0;
    pollfd fds[2] = {{signals::wake_fd(), POLLIN, 0}, {STDIN_FILENO, watch, 0}};
    timespec timeout{};
    timespec* timeout_ptr = nullptr;
    if (limit >= 0) {
        const std::int64_t left = std::max<std::int64_t>(0, limit - clock::monotonic_ns());
        timeout.tv_sec = left / 1'000'000'000;
        timeout.tv_nsec = left % 1'000'000'000;
        timeout_ptr = &timeout;
    }
    const int ready = ppoll(fds, input ? 2 : 1, timeout_ptr, nullptr);
    if (ready > 0 && (fds[0].revents & POLLIN)) signals::drain();
    if (ready > 0 && input && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))) HungUp = true;
    if (ready > 0 && input && (fds[1].revents & POLLIN)) keys::input_ready();
    if (display::blinking_by_hand()) display::draw();
}

}  // namespace zwerpel::terminal::events
