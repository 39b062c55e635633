// What the program writes on stderr while the speaker opens its device
// reaches stderr: the speaker silences libasound's own complaints, not the
// process's stderr. The device's open is made to wait (the stand-in
// libasound, stalling_asound.cpp, which passes the rest on to the real one)
// while another thread writes.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "console/timing.hpp"
#include "platform/clock/clock.hpp"
#include "platform/speaker/speaker.hpp"
#include "support/alsa_config.hpp"
#include "support/pty_child.hpp"
#include "support/work_dir.hpp"

#if !defined(ZWERPEL_STALLING_ASOUND_DIR)
#error "the stand-in's place comes from the build"
#endif

namespace zwerpel::speaker {
namespace {

using zwerpel::testing::ChildLine;
using zwerpel::testing::ChildOptions;
using zwerpel::testing::PtyChild;

constexpr const char* kWarning = "zwerpel: een waarschuwing terwijl het geluid opent";

// Polls for `path` for up to ten seconds.
bool appears(const std::string& path) {
    const timespec step{0, 1'000'000};
    for (int waited = 0; waited < 10'000; ++waited) {
        if (access(path.c_str(), F_OK) == 0) return true;
        nanosleep(&step, nullptr);
    }
    return false;
}

TEST(Speaker, AWarningWrittenWhileTheDeviceOpensReachesStderr) {
    const testing::ScopedTempDir dir;
    const std::string gate = dir.path().string();
    const std::string config = (dir.path() / "asound.conf").string();
    testing::write_recording_config(config, (dir.path() / "speaker.raw").string());
    ChildOptions options;
    options.env.push_back(testing::alsa_config_env(config));
    options.env.emplace_back("STALLING_ASOUND", "gated-open:" + gate);
    PtyChild child(options, [&](const ChildLine& line) {
        // Loaded by its path first, it is the libasound.so.2 the speaker finds.
        if (dlopen(ZWERPEL_STALLING_ASOUND_DIR "/libasound.so.2", RTLD_NOW | RTLD_GLOBAL) == nullptr) {
            line.report("no stand-in");
            return;
        }
        Tone tone;
        tone.frequency = 440;
        tone.units = 16;
        tone.duration_ns = tone_units_ns(tone.units);
        const std::int64_t end = clock::monotonic_ns() + tone.duration_ns;
        speaker::play(tone, end);
        // The speaker's thread is inside libasound's open now, until "go".
        if (!appears(gate + "/opening")) {
            line.report("the device was never opened");
            return;
        }
        std::fprintf(stderr, "%s\n", kWarning);
        std::ofstream(gate + "/go");
        speaker::shutdown();
        line.report("ended");
    });
    ASSERT_TRUE(child.wait_for_report("ended", 20'000)) << child.reports();
    EXPECT_EQ(child.wait_exit(), 0);
    EXPECT_EQ(child.errors(), std::string(kWarning) + "\n");
}

}  // namespace
}  // namespace zwerpel::speaker
