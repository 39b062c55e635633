// SPDX-License-Identifier: GPL-2.0-or-later
// ZWERPEL: reads the command line, chooses the data folder and the front end
// (a terminal or a window of its own), then runs the program.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include "console/closing.hpp"
#include "console/platform.hpp"
#include "console/screen.hpp"
#include "demo/recorder.hpp"
#include "frontend/entry.hpp"
#include "highscores/kept_games.hpp"
#include "platform/terminal/terminal.hpp"
#include "startup/data_folder.hpp"
#include "startup/messages.hpp"
#include "startup/options.hpp"
#include "startup/platform_start.hpp"
#include "startup/player_message.hpp"
#include "startup/watching.hpp"
#include "startup/window_module.hpp"

namespace {

using zwerpel::startup::FrontEnd;

bool on_desktop() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// The platform this start runs on. --window (-w) and --terminal choose;
// otherwise a program started with no terminal on a graphical desktop (a
// launcher) opens its window, and one started in a terminal plays there.
// The window comes from its module, loaded only then (the window itself
// opens with the display). Nothing, after a one-line message, when the
// module cannot be loaded.
const zwerpel::platform::Platform* choose_platform(FrontEnd front_end) {
    const bool in_terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    const bool window = front_end == FrontEnd::Window ||
                        (front_end == FrontEnd::Automatic && !in_terminal && on_desktop());
    if (!window) return &zwerpel::terminal::terminal_platform();
    std::string error;
    const zwerpel::window::Module* module = zwerpel::startup::load_window_module(&error);
    if (module == nullptr) {
        zwerpel::startup::tell_player(error);
        return nullptr;
    }
    return module->platform;
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file size limit (ulimit -f) fails with EFBIG, which
    // the save reports in its box, instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    zwerpel::startup::Options options;
    if (const auto status = zwerpel::startup::parse_options(argc, argv, options)) return *status;
    if (options.timedemo) return zwerpel::startup::timedemo(*options.timedemo);
    if (options.link) return zwerpel::startup::print_link(*options.link, options.link_base);
    zwerpel::startup::DataFolderChoice folder;
    if (const auto problem = zwerpel::startup::choose_data_folder(options.data_dir, folder)) {
        zwerpel::startup::say(*problem);
        return 1;
    }
    const zwerpel::platform::Platform* platform = choose_platform(options.front_end);
    if (platform == nullptr) return 1;
    if (options.replay) {
        // A replay reads the table only for a rank, and then at once; it
        // records and keeps nothing.
        zwerpel::platform::use(*platform);
        const std::optional<zwerpel::demo::Demo> demo = zwerpel::startup::demo_to_watch(*options.replay, folder);
        if (!demo) return 1;
        zwerpel::init_screen();
        const std::string why = zwerpel::startup::watch_demo(*demo);
        if (!why.empty()) {
            zwerpel::restore_screen();
            zwerpel::startup::say(why);
            zwerpel::platform::exit_program(1);
        }
        zwerpel::end_program();
    }
    zwerpel::platform::use(zwerpel::startup::entering_data_folder(*platform, folder));
    // Every game is recorded, and the table keeps its demo.
    zwerpel::demo::record_every_game();
    zwerpel::keep_games_from(zwerpel::demo::last_game_file);
    zwerpel::watch_games_with(zwerpel::startup::watch_demo_bytes);
    zwerpel::run_program();
}
