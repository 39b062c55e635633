// The program in a pseudo-terminal with a sound device that stops answering:
// a stand-in libasound (stalling_asound.cpp) first on LD_LIBRARY_PATH holds
// up the open or the writes, or takes no frames. A game begun and broken off,
// and the end chosen, still ends the program with its status; an ending
// signal still ends it by that signal. And the speaker's own end, with its
// thread left inside a write that never returns.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/timing.hpp"
#include "platform/clock/clock.hpp"
#include "platform/speaker/speaker.hpp"
#include "support/alsa_config.hpp"
#include "support/pty_child.hpp"
#include "support/vt_screen.hpp"
#include "support/work_dir.hpp"

#if !defined(ZWERPEL_PROGRAM) || !defined(ZWERPEL_STALLING_ASOUND_DIR)
#error "the program's and the stand-in's places come from the build"
#endif

namespace zwerpel {
namespace {

using testing::ChildOptions;
using testing::kCursorShown;
using testing::kShellScreen;
using testing::PtyChild;
using testing::ScopedTempDir;
using testing::VtScreen;

bool screen_shows(const PtyChild& child, std::string_view text) {
    VtScreen screen(25, 80);
    screen.feed(child.output());
    for (int row = 0; row < 25; ++row)
        if (screen.row_text(row).find(text) != std::string::npos) return true;
    return false;
}

// The program started on a device that misbehaves as `fault` says
// (STALLING_ASOUND), with its data folder and HOME in a folder of its own.
class StalledProgram {
public:
    explicit StalledProgram(const char* fault) : child_(options(fault), [this](const testing::ChildLine&) {
        execl(ZWERPEL_PROGRAM, "zwerpel", "--terminal", "--data-dir", dir_.path().c_str(), nullptr);
    }) {}

    PtyChild& child() { return child_; }

    bool wait_for_screen(std::string_view text) {
        return child_.pump_until([&] { return screen_shows(child_, text); }, PtyChild::patient_ms(10000));
    }

    bool stalled() const { return testing::read_file(log_).find("stalled") != std::string::npos; }
    // The exit-time destructors ran while the speaker's thread was still
    // inside the stand-in.
    bool torn_down() const { return testing::read_file(log_).find("torn down") != std::string::npos; }

    // Wrong keys at the menu, each a tone, until the device misbehaves.
    bool stall_with_tones() {
        for (int key = 0; key < 40; ++key) {
            child_.type("x");
            if (child_.pump_until([&] { return stalled(); }, PtyChild::patient_ms(500))) return true;
        }
        return false;
    }

private:
    ChildOptions options(const char* fault) {
        const std::string config = (dir_.path() / "asound.conf").string();
        testing::write_recording_config(config, (dir_.path() / "speaker.raw").string());
        log_ = (dir_.path() / "stalls.log").string();
        ChildOptions o;
        o.env.push_back(testing::alsa_config_env(config));
        o.env.push_back({"LD_LIBRARY_PATH", ZWERPEL_STALLING_ASOUND_DIR});
        o.env.push_back({"STALLING_ASOUND", fault});
        o.env.push_back({"STALLING_ASOUND_LOG", log_});
        o.env.push_back({"HOME", dir_.path().string()});
        return o;
    }

    ScopedTempDir dir_;
    std::string log_;
    PtyChild child_;
};

void expect_terminal_restored(const PtyChild& child) {
    EXPECT_NE(child.output().rfind(kShellScreen), std::string::npos) << "the shell's screen is back";
    EXPECT_NE(child.output().find(kCursorShown), std::string::npos);
    const termios modes = child.modes();
    EXPECT_TRUE((modes.c_lflag & ICANON) && (modes.c_lflag & ECHO)) << "echo and line editing are back";
}

constexpr const char* kStalls[][2] = {
    {"an open that never returns", "block-open"},
    {"writes that stop returning after the second", "block-write:2"},
    {"writes that take no frames", "no-frames"},
};

TEST(StalledDevice, AGameBrokenOffAndTheEndChosenEndsTheProgramWithItsStatus) {
    for (const auto& [what, fault] : kStalls) {
        SCOPED_TRACE(what);
        StalledProgram program(fault);
        PtyChild& child = program.child();
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(program.wait_for_screen("spatiebalk")) << child.errors();
        child.type(" ");
        ASSERT_TRUE(program.wait_for_screen("HOOFDMENU")) << child.errors();
        ASSERT_TRUE(program.stall_with_tones()) << "the stand-in never stalled; " << child.errors();
        child.type("1");
        ASSERT_TRUE(program.wait_for_screen("Beurt :")) << child.errors();
        child.type("\033");
        ASSERT_TRUE(program.wait_for_screen("HOOFDMENU")) << child.errors();
        child.type("xxx9");  // three tones still queued at the end
        const int status = child.wait_exit(10000);
        if (status == -1) {
            ADD_FAILURE() << "still running after the end was chosen";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_FALSE(program.torn_down());
        expect_terminal_restored(child);
    }
}

TEST(StalledDevice, AnEndingSignalDuringAStalledWriteEndsTheProgramByThatSignal) {
    const struct {
        const char* what;
        int sig;
        bool typed;  // Ctrl+C at the terminal rather than kill
    } cases[] = {{"Ctrl+C", SIGINT, true}, {"SIGTERM", SIGTERM, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StalledProgram program("block-write:2");
        PtyChild& child = program.child();
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(program.wait_for_screen("spatiebalk")) << child.errors();
        child.type(" ");
        ASSERT_TRUE(program.wait_for_screen("HOOFDMENU")) << child.errors();
        ASSERT_TRUE(program.stall_with_tones()) << child.errors();
        if (c.typed) child.type("\x03");
        else kill(child.pid(), c.sig);
        const int status = child.wait_exit(10000);
        ASSERT_NE(status, -1) << "still running: the signal was held back";
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), c.sig);
        expect_terminal_restored(child);
    }
}

// The process ended by exit() after shutdown() has left the speaker's thread
// inside a write: the exit-time destructors, the sound library's among them,
// do not run under that thread, what stdout still holds is written, and the
// status is exit()'s.
TEST(StalledDevice, AThreadLeftInTheSoundLibraryIsNotTornDownUnderAtTheEnd) {
    const ScopedTempDir dir;
    const std::string config = (dir.path() / "asound.conf").string();
    testing::write_recording_config(config, (dir.path() / "speaker.raw").string());
    const std::string log = (dir.path() / "stalls.log").string();
    ChildOptions options;
    options.env.push_back(testing::alsa_config_env(config));
    options.env.push_back({"STALLING_ASOUND", "block-write:2"});
    options.env.push_back({"STALLING_ASOUND_LOG", log});
    PtyChild child(options, [&](const testing::ChildLine& line) {
        // Loaded by its path first, it is the libasound.so.2 the speaker finds.
        if (dlopen(ZWERPEL_STALLING_ASOUND_DIR "/libasound.so.2", RTLD_NOW | RTLD_GLOBAL) == nullptr) {
            line.report("no stand-in");
            return;
        }
        Tone tone;
        tone.frequency = 440;
        tone.units = 320;
        tone.duration_ns = tone_units_ns(tone.units);
        speaker::play(tone, clock::monotonic_ns() + tone.duration_ns);
        const timespec step{0, 1'000'000};
        for (int waited = 0; waited < 10'000 && testing::read_file(log).find("stalled") == std::string::npos; ++waited) {
            nanosleep(&step, nullptr);
        }
        speaker::shutdown();
        std::fputs("still held by stdio", stdout);
        std::exit(3);
    });
    ASSERT_TRUE(child.started());
    const int status = child.wait_exit(10000);
    ASSERT_NE(status, -1) << "still running";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "status " << status << "; " << child.reports();
    const std::string noted = testing::read_file(log);
    EXPECT_NE(noted.find("stalled"), std::string::npos) << "the stand-in never stalled";
    EXPECT_EQ(noted.find("torn down"), std::string::npos) << noted;
    EXPECT_NE(child.output().find("still held by stdio"), std::string::npos) << child.output();
}

}  // namespace
}  // namespace zwerpel
