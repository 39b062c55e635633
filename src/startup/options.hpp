// The command line: which front end, which data folder, or help and version.
#pragma once

#include <optional>
#include <string>

namespace zwerpel::startup {

enum class FrontEnd { Automatic, Terminal, Window };

struct Options {
    FrontEnd front_end = FrontEnd::Automatic;
    // From --data-dir.
    std::optional<std::string> data_dir;
    // --replay FILE or N: watch a demo, or the kept game of rank N.
    std::optional<std::string> replay;
    // --timedemo FILE: replay a demo flat out and print the figures.
    std::optional<std::string> timedemo;
    // --link FILE [BASE]: print the page's address with the demo in it.
    std::optional<std::string> link;
    std::optional<std::string> link_base;
};

// Reads argv into `options`. For --help and --version it prints the text on
// stdout and returns 0; for an unknown option, a missing or unwanted value or
// a stray argument it prints one Dutch line on stderr that names it (made
// printable) and points to --help, and returns 2. Returns nothing when the
// game should start. Touches nothing but stdout and stderr.
std::optional<int> parse_options(int argc, char** argv, Options& options);

}  // namespace zwerpel::startup
