// The real speaker in a child process, recorded through a private libasound
// configuration whose default device writes a file (and, like ALSA's null
// device, never waits): the library loaded at the first tone, the device
// opened while that tone should already be sounding, and the program ending
// right at the scheduled end of its last tone.
#include "platform/speaker/speaker.hpp"

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/timing.hpp"
#include "platform/clock/clock.hpp"
#include "support/alsa_config.hpp"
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

// (frequency, 1/32-tick units); a frequency of 0 is a pause of that length
// in which nothing is played.
using Schedule = std::vector<std::pair<int, int>>;

// What the child saw of itself while its last tone sounded.
std::string self_report() {
    std::ifstream maps("/proc/self/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    const auto threads = std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                       std::filesystem::directory_iterator{});
    return std::string("asound=") + (text.find("libasound.so") != std::string::npos ? "1" : "0") +
           " sdl=" + (text.find("libSDL2") != std::string::npos ? "1" : "0") + " threads=" + std::to_string(threads);
}

void sleep_until(std::int64_t monotonic_ns) {
    const timespec at{static_cast<time_t>(monotonic_ns / 1'000'000'000),
                      static_cast<long>(monotonic_ns % 1'000'000'000)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
}

// Plays `tones` back to back from now, reports itself while the last one
// sounds, waits for the scheduled end as the end of the program does, and
// shuts down.
void play_and_end(const Schedule& tones, const ChildLine& line) {
    std::int64_t end = clock::monotonic_ns();
    for (const auto& [frequency, units] : tones) {
        if (frequency == 0) {
            end += tone_units_ns(units);
            sleep_until(end);
            continue;
        }
        Tone tone;
        tone.frequency = frequency;
        tone.units = units;
        tone.duration_ns = tone_units_ns(units);
        end += tone.duration_ns;
        speaker::play(tone, end);
    }
    sleep_until(end - tone_units_ns(tones.back().second) / 2);
    line.report(self_report());
    sleep_until(end);
    speaker::shutdown();
}

std::vector<std::int16_t> load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Cycles a second from the rising edges in [from, to).
double pitch(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    std::vector<std::size_t> rises;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (s[i] > 0 && s[i - 1] <= 0) rises.push_back(i);
    }
    if (rises.size() < 2) return 0;
    return static_cast<double>(rises.size() - 1) * kRate / static_cast<double>(rises.back() - rises.front());
}

struct Recording {
    std::vector<std::int16_t> samples;
    std::size_t first = 0;      // the first sounding sample
    std::int64_t sounding = 0;  // samples from the first sounding one to the last
    std::int64_t silent_inside = 0;
    std::int64_t wall_ns = 0;   // the child's whole run, as the test saw it
    int status = -1;
    std::string errors;
    std::string reports;
};

Recording record(const Schedule& tones) {
    const testing::ScopedTempDir dir;
    const std::string raw = (dir.path() / "speaker.raw").string();
    const std::string config = (dir.path() / "asound.conf").string();
    testing::write_recording_config(config, raw);
    ChildOptions options;
    options.env.push_back(testing::alsa_config_env(config));
    Recording r;
    const auto began = std::chrono::steady_clock::now();
    {
        PtyChild child(options, [&](const ChildLine& line) { play_and_end(tones, line); });
        r.status = child.wait_exit(10'000);
        r.errors = child.errors();
        r.reports = child.reports();
    }
    r.wall_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began).count();
    r.samples = load(raw);
    const auto& s = r.samples;
    std::size_t first = s.size(), last = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == 0) continue;
        first = std::min(first, i);
        last = i;
    }
    if (first > last) return r;
    r.first = first;
    r.sounding = static_cast<std::int64_t>(last - first + 1);
    for (std::size_t i = first; i <= last; ++i) r.silent_inside += s[i] == 0;
    return r;
}

TEST(Speaker, TonesSoundInFullThoughTheDeviceOpensLateAndTheProgramEndsOnTime) {
    struct Case {
        const char* what;
        Schedule tones;
    };
    const Case cases[] = {
        {"the first tone of a run, a wrong key", {{200, 32}}},
        {"a click of 0.2 tick", {{200, 6}}},
        {"the tones of a bonus, back to back", {{500, 64}, {800, 64}, {500, 64}}},
        {"the five falling tones of a lost turn", {{500, 160}, {400, 160}, {300, 160}, {200, 160}, {100, 160}}},
    };
    for (const Case& c : cases) {
        std::int64_t units = 0;
        for (const auto& tone : c.tones) units += tone.second;
        const Recording r = record(c.tones);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.sounding, samples_for(tone_units_ns(units))) << c.what;
        EXPECT_EQ(r.silent_inside, 0) << c.what << ": a gap inside the run";
        EXPECT_EQ(r.errors, "") << c.what;
        // Each tone at its own pitch, from where the one before it ended.
        std::int64_t from_units = 0;
        for (const auto& [frequency, tone_units] : c.tones) {
            const auto from = r.first + static_cast<std::size_t>(samples_for(tone_units_ns(from_units)));
            from_units += tone_units;
            const auto to = r.first + static_cast<std::size_t>(samples_for(tone_units_ns(from_units)));
            if (to > r.samples.size()) break;
            EXPECT_NEAR(pitch(r.samples, from, to), speaker_pitch(frequency), speaker_pitch(frequency) * 0.005)
                << c.what << ", " << frequency << " Hz";
        }
        // A device that never waits does not make the speaker run ahead of
        // the clock: no more than the child's lifetime of samples, and a
        // buffer and a period on top, reached the file.
        EXPECT_LE(static_cast<std::int64_t>(r.samples.size()), samples_for(r.wall_ns) + 8192) << c.what;
    }
}

TEST(Speaker, BetweenTonesTheDeviceIsLeftToRunDryInsteadOfFedSilence) {
    // Two wrong keys a third of a second apart: the device stays open, and
    // what reaches it between them is the rest of the first tone's period
    // and a little silence after it, not a third of a second of silence.
    constexpr std::int64_t kPeriod = 2048;
    const Recording r = record({{200, 32}, {0, 192}, {500, 32}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.sounding - r.silent_inside, 2 * samples_for(tone_units_ns(32))) << "both tones in full";
    EXPECT_GT(r.silent_inside, 0) << "the two tones ran into one";
    EXPECT_LE(r.silent_inside, 2 * kPeriod);
    EXPECT_EQ(r.errors, "");
}

TEST(Speaker, TonesLoadOnlyLibasoundAndStartOneThread) {
    const Recording r = record({{200, 32}, {500, 32}});
    EXPECT_NE(r.reports.find("asound=1"), std::string::npos) << r.reports;
    EXPECT_NE(r.reports.find("sdl=0"), std::string::npos) << r.reports;
    // The test's own thread and the speaker's, nothing else.
    EXPECT_NE(r.reports.find("threads=2"), std::string::npos) << r.reports;
}

TEST(Speaker, WithoutADeviceItStaysSilentAndQuiet) {
    struct Case {
        const char* what;
        bool config_exists;
    };
    for (const Case c : {Case{"a configuration without devices", true}, Case{"no configuration at all", false}}) {
        const testing::ScopedTempDir dir;
        const std::string config = (dir.path() / "asound.conf").string();
        if (c.config_exists) testing::write_empty_config(config);
        ChildOptions options;
        options.env.push_back(testing::alsa_config_env(config));
        PtyChild child(options, [](const ChildLine& line) {
            play_and_end({{200, 32}, {500, 6}}, line);
            speaker::set_paused(true);  // after shutdown too, the platform may still call it
            speaker::set_paused(false);
            line.report("ended");
        });
        EXPECT_TRUE(child.wait_for_report("ended", 10'000)) << c.what;
        EXPECT_EQ(child.wait_exit(), 0) << c.what;
        EXPECT_EQ(child.errors(), "") << c.what << ": the sound libraries' complaints must not reach the screen";
        EXPECT_EQ(child.output(), "") << c.what;
    }
}

}  // namespace
}  // namespace zwerpel::speaker
