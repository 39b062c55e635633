// The console's looks at the keyboard, counted the same way by the recorder
// and by the player.
//
// The console takes keys from the platform in takes: poll_key until it says
// none is waiting. Every take begins a look of its own, except one that
// follows a wait for input: a key wait (wait_for_key) waits and takes until
// a key is there, and all of that is one look, however often the machine
// woke it. The looks are what the game's course depends on (which pass of
// its loop saw a key), not the moments of the clock, so a key replayed at
// its look is replayed exactly, on any machine and at any speed.
#pragma once

#include <cstdint>

namespace zwerpel::demo {

class Looks {
public:
    // Before each poll_key: the look that this poll belongs to begins, or
    // goes on.
    void poll() {
        if (in_take_) return;
        in_take_ = true;
        if (waited_ && look_ > 0) {
            after_wait_ = true;
        } else {
            ++look_;
            after_wait_ = false;
        }
        waited_ = false;
    }
    // After each poll_key, with what it returned: a take ends when no key is
    // left.
    void polled(bool got) {
        if (!got) in_take_ = false;
    }
    // At each wait_for_input: the next take goes on with this look.
    void wait() { waited_ = true; }

    // The look in progress (or the last one), from 1.
    std::uint64_t look() const { return look_; }
    // Whether the take in progress follows a wait of its look.
    bool after_wait() const { return after_wait_; }

private:
    std::uint64_t look_ = 0;
    bool in_take_ = false;
    bool waited_ = false;
    bool after_wait_ = false;
};

}  // namespace zwerpel::demo
