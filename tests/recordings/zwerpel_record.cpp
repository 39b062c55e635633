// The stored recordings' tool:
//   zwerpel_record check FILE...    replays each recording; prints where it
//                                   first differs and exits 1 if any does
//   zwerpel_record refresh FILE...  replays each and writes what it did into
//                                   the file (the inputs stay); a steered game
//                                   that no longer clears its boards is
//                                   steered anew
//   zwerpel_record steer FILE...    finds a steered game's row keys anew, then
//                                   refreshes
#include <cstdio>
#include <cstring>
#include <exception>

#include "support/recording.hpp"

namespace {

using namespace zwerpel::testing;

bool check(const std::string& path) {
    const Recording recording = read_recording(path);
    std::vector<zwerpel::ScreenModel> screens;
    const SessionResult got = play_recording(recording, &screens);
    const std::string report = compare_sessions(recording.expected, got, screens);
    if (report.empty()) {
        std::printf("%s: the same (%zu frames, %lld ticks)\n", path.c_str(), got.frames.size(),
                    static_cast<long long>(got.end_tick));
        return true;
    }
    std::printf("%s: %s\n%s", path.c_str(), recording.title.c_str(), report.c_str());
    return false;
}

bool refresh(const std::string& path, bool steer_anew) {
    Recording recording = read_recording(path, true);
    const bool steered = recording.steer_boards >= 0;
    if (steered && steer_anew && !steer_game(recording)) {
        std::fprintf(stderr, "%s: the steering did not clear %d boards\n", path.c_str(), recording.steer_boards);
        return false;
    }
    recording.expected = play_recording(recording);
    if (steered && !steer_anew && recording.expected.bonus_boards < recording.steer_boards) return refresh(path, true);
    write_recording(path, recording);
    std::printf("%s: written (%zu frames, %lld ticks, %s)\n", path.c_str(), recording.expected.frames.size(),
                static_cast<long long>(recording.expected.end_tick), recording.expected.end.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    if (argc < 3 || (std::strcmp(mode, "check") != 0 && std::strcmp(mode, "refresh") != 0 && std::strcmp(mode, "steer") != 0)) {
        std::fprintf(stderr, "usage: zwerpel_record check|refresh|steer FILE...\n");
        return 2;
    }
    bool all = true;
    for (int i = 2; i < argc; ++i) {
        try {
            if (std::strcmp(mode, "check") == 0)
                all = check(argv[i]) && all;
            else
                all = refresh(argv[i], std::strcmp(mode, "steer") == 0) && all;
        } catch (const std::exception& error) {
            std::printf("%s\n", error.what());
            all = false;
        }
    }
    return all ? 0 : 1;
}
