/*
 * Wraps a platform table so that a successful display open also enters the data folder, while the
 * lines this step produces are held back until the display closes.
 */
#include "startup/platform_start.hpp"

#include <string>
#include <vector>

#include "startup/messages.hpp"

namespace zwerpel::startup {

namespace {

const platform::Platform* Real = nullptr;
DataFolderChoice Choice;
std::vector<std::string> Unsaid;

bool open_display() {
    if (!Real->open_display()) return false;
    Unsaid = enter_data_folder(Choice);
    return true;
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
    // Only the address is kept: `real` must outlive the wrapper.
    Real = &real;
    Choice = choice;
    wrapped = real;
    wrapped.open_display = open_display;
    wrapped.close_display = close_display;
    wrapped.exit_program = exit_program;
    return wrapped;
}

}  // namespace zwerpel::startup
