/*
 * Reads the first line of the marker beside the program and returns it as a path, or nothing as
 * soon as one check fails.
 */
#include "startup/build_tree.hpp"

#include <fstream>
#include <string>
#include <system_error>

#if !defined(ZWERPEL_BUILD_MARKER)
#error "the build folder's marker is named by the build"
#endif

namespace zwerpel::startup {

namespace fs = std::filesystem;

std::optional<fs::path> build_tree_source(const fs::path& program_folder) {
    const fs::path marker = program_folder / ZWERPEL_BUILD_MARKER;
    std::error_code error;
    if (!fs::is_regular_file(marker, error)) return std::nullopt;
    std::ifstream in(marker);
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    const fs::path source(line);
    // An empty first line is refused here as well, since an empty path is not absolute.
    if (!source.is_absolute()) return std::nullopt;
    return source;
}

}  // namespace zwerpel::startup
