// Whether the program runs from its build folder. The build writes a marker
// file, ZWERPEL_BUILD_MARKER, beside the program there (nothing installs
// it), whose one line names the source tree; so the installed program holds
// no path of the machine it was built on, and two builds of one source in
// two folders give the same program.
#pragma once

#include <filesystem>
#include <optional>

namespace zwerpel::startup {

// The source tree of the build folder `program_folder`, when it holds the
// marker (a regular file naming an absolute path); nothing otherwise.
std::optional<std::filesystem::path> build_tree_source(const std::filesystem::path& program_folder);

}  // namespace zwerpel::startup
