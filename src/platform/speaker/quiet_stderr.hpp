// Keeps the sound and window libraries' complaints off the screen.
//
// libasound, its plugins and SDL report a missing device or server on
// stderr, which in a terminal is the game's screen.
#pragma once

namespace zwerpel::speaker {

// Sends stderr to /dev/null while it lives. Threads take turns; the same
// thread may nest them.
class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace zwerpel::speaker
