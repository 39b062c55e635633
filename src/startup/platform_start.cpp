#include "startup/platform_start.hpp"

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "startup/messages.hpp"

namespace zwerpel::startup {

namespace {

const platform::Platform* Real = nullptr;
DataFolderChoice Choice;
bool Entered = false;
std::vector<std::string> Unsaid;

// Says what entering the data folder had to say, unless stderr is a
// terminal, which shows the game now: then it waits for the display to close.
void say_unless_shown() {
    if (isatty(STDERR_FILENO)) return;
    for (const std::string& line : Unsaid) say(line);
    Unsaid.clear();
}

// A wait of the platform returns only once the game's screen has been shown
// (a terminal too small for it shows a notice instead, and its waits hold
// until it is large enough), and the program reads its table only after it
// has waited for the player. A start that ends before, at that notice or by
// a signal, has made nothing.
void enter_once() {
    if (Entered) return;
    Entered = true;
    Unsaid = enter_data_folder(Choice);
    say_unless_shown();
}

void wait_for_input() {
    Real->wait_for_input();
    enter_once();
}

void sleep_until(std::int64_t deadline_ns) {
    Real->sleep_until(deadline_ns);
    enter_once();
}

void close_display() {
    Real->close_display();
    for (const std::string& line : Unsaid) say(line);
    // Emptied so that a second close, such as the one exit_program makes, repeats nothing.
    Unsaid.clear();
}

void exit_program(int status) {
    close_display();
    Real->exit_program(status);
}

}  // namespace

const platform::Platform& entering_data_folder(const platform::Platform& real, const DataFolderChoice& choice) {
    static platform::Platform wrapped;
    Real = &real;
    Choice = choice;
    wrapped = real;
    wrapped.wait_for_input = wait_for_input;
    wrapped.sleep_until = sleep_until;
    wrapped.close_display = close_display;
    wrapped.exit_program = exit_program;
    return wrapped;
}

}  // namespace zwerpel::startup
