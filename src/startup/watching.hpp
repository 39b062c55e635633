// Watching and sharing games from the command line: --replay, --timedemo,
// --link, and the watching of a kept game from the table's screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "demo/demo_file.hpp"
#include "startup/data_folder.hpp"

namespace zwerpel::startup {

// A demo file's bytes (at most one more than a demo can have), or nothing
// after one line on stderr that says why not.
std::optional<std::vector<std::uint8_t>> read_demo_bytes(const std::string& path);

// The demo --replay names: a file, or, for 1-6 with no file of that name,
// the kept game of that rank of the table in the data folder (entered here),
// for 0 the last game played there.
// Nothing after one line on stderr.
std::optional<demo::Demo> demo_to_watch(const std::string& what, const DataFolderChoice& folder);

// Plays a demo on the screen in use with the replay's controls; "" when it
// played to its end or was stopped, else one Dutch line saying why not.
std::string watch_demo_bytes(const std::vector<std::uint8_t>& bytes);
std::string watch_demo(const demo::Demo& demo);

// --timedemo: replays FILE flat out with nothing shown and prints one line
// (ticks, frames, wall time, ticks per second). The exit status.
int timedemo(const std::string& path);

// --link: prints the page's address (BASE, or the fragment alone) with the
// demo in its fragment. The exit status.
int print_link(const std::string& path, const std::optional<std::string>& base);

// The fragment that holds a demo: "demo=" and the demo, compressed (zlib's
// format) and in base64url. Empty when zlib cannot be loaded.
std::string demo_fragment(const std::vector<std::uint8_t>& bytes);

}  // namespace zwerpel::startup
