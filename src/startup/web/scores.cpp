#include "startup/web/scores.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "highscores/highscore_file.hpp"

namespace zwerpel::startup {

namespace {
constexpr const char* kMarkerName = ".seeded";

bool exists(const std::string& path) { return std::ifstream(path, std::ios::binary).is_open(); }
}  // namespace

bool seed_scores_dir(const std::string& dir, const std::string& shipped) {
    const std::string marker = dir + "/" + kMarkerName;
    if (exists(marker)) return false;
    const std::string table = dir + "/" + kHighScoreFileName;
    if (!exists(table)) {
        std::ifstream in(shipped, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Without the shipped table there is nothing to seed; the program then
        // reports the missing file as usual.
        if (!in.is_open()) return false;
        // A copy that did not go in whole (a full store) is taken out again
        // and not marked, so a later visit seeds again.
        std::ofstream out(table, std::ios::binary);
        if (!(out << bytes) || !out.flush()) {
            out.close();
            std::remove(table.c_str());
            return false;
        }
    }
    std::ofstream(marker, std::ios::binary) << "1\n";
    return true;
}

}  // namespace zwerpel::startup
