// The real speaker in a child process, recorded through SDL's disk audio
// driver: the library loaded at the first tone, the device opened while that
// tone should already be sounding, and the program ending right at the
// scheduled end of its last tone.
#include "platform/speaker/speaker.hpp"

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/timing.hpp"
#include "platform/speaker/clock.hpp"
#include "support/audio.hpp"
#include "support/pty_child.hpp"
#include "support/work_dir.hpp"

namespace zwerpel::speaker {
namespace {

using zwerpel::testing::ChildLine;
using zwerpel::testing::ChildOptions;
using zwerpel::testing::PtyChild;

constexpr int kRate = testing::kSampleRate;

using testing::samples_for;

// Plays `tones` (frequency, 1/32-tick units) back to back from now, waits
// for the scheduled end as the end of the program does, and shuts down.
void play_and_end(const std::vector<std::pair<int, int>>& tones) {
    std::int64_t end = clock::monotonic_ns();
    for (const auto& [frequency, units] : tones) {
        Tone tone;
        tone.frequency = frequency;
        tone.units = units;
        tone.duration_ns = tone_units_ns(units);
        end += tone.duration_ns;
        speaker::play(tone, end);
    }
    const timespec at{static_cast<time_t>(end / 1'000'000'000), static_cast<long>(end % 1'000'000'000)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
    speaker::shutdown();
}

std::vector<std::int16_t> load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

struct Recording {
    std::int64_t sounding = 0;  // samples from the first sounding one to the last
    std::int64_t silent_inside = 0;
    int status = -1;
    std::string errors;
};

Recording record(const std::vector<std::pair<int, int>>& tones) {
    const testing::ScopedTempDir dir;
    const std::string path = (dir.path() / "speaker.raw").string();
    ChildOptions options;
    options.env.emplace_back("SDL_AUDIODRIVER", "disk");
    options.env.emplace_back("SDL_DISKAUDIOFILE", path);
    PtyChild child(options, [&](const ChildLine&) { play_and_end(tones); });
    Recording r;
    r.status = child.wait_exit(10'000);
    r.errors = child.errors();
    const auto s = load(path);
    std::size_t first = s.size(), last = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == 0) continue;
        first = std::min(first, i);
        last = i;
    }
    if (first > last) return r;
    r.sounding = static_cast<std::int64_t>(last - first + 1);
    for (std::size_t i = first; i <= last; ++i) r.silent_inside += s[i] == 0;
    return r;
}

TEST(Speaker, TonesSoundInFullThoughTheDeviceOpensLateAndTheProgramEndsOnTime) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> tones;
    };
    const Case cases[] = {
        {"the first tone of a run, a wrong key", {{200, 32}}},
        {"a click of 0.2 tick", {{200, 6}}},
        {"the tones of a bonus, back to back", {{500, 64}, {800, 64}, {500, 64}}},
    };
    for (const Case& c : cases) {
        std::int64_t units = 0;
        for (const auto& tone : c.tones) units += tone.second;
        const Recording r = record(c.tones);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.sounding, samples_for(tone_units_ns(units))) << c.what;
        EXPECT_EQ(r.silent_inside, 0) << c.what;
        EXPECT_EQ(r.errors, "") << c.what;
    }
}

TEST(Speaker, WithoutAnAudioDriverItStaysSilentAndQuiet) {
    ChildOptions options;
    options.env.emplace_back("SDL_AUDIODRIVER", "no-such-driver");
    PtyChild child(options, [](const ChildLine& line) {
        play_and_end({{200, 32}, {500, 6}});
        speaker::set_paused(true);  // after shutdown too, the platform may still call it
        speaker::set_paused(false);
        line.report("ended");
    });
    EXPECT_TRUE(child.wait_for_report("ended", 10'000));
    EXPECT_EQ(child.wait_exit(), 0);
    EXPECT_EQ(child.errors(), "") << "the sound libraries' complaints must not reach the screen";
    EXPECT_EQ(child.output(), "");
}

}  // namespace
}  // namespace zwerpel::speaker
