// The window's module as the program loads it: it answers only the program's
// own build stamp, and every call it makes into the program goes through the
// table it was handed (here the test's, which notes them).
#include <dlfcn.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/module.hpp"

#if !defined(ZWERPEL_WINDOW_MODULE)
#error "the module's path comes from the build"
#endif

namespace zwerpel::window {
namespace {

std::vector<std::string> Calls;
std::vector<Tone> Played;

constexpr std::int64_t kLent = 7'000'000'000;  // what the lent clock reads

Program lent() {
    Program p{};
    p.monotonic_ns = [] { return std::int64_t{1}; };
    p.sleep_to = [](std::int64_t) { return true; };
    p.now_ns = [] {
        Calls.push_back("now_ns");
        return kLent;
    };
    p.monotonic_at = [](std::int64_t program_ns) { return program_ns + 5; };
    p.play = [](const Tone& tone, std::int64_t end) {
        Calls.push_back("play until " + std::to_string(end));
        Played.push_back(tone);
    };
    p.shutdown = [] { Calls.push_back("shutdown"); };
    p.tell = [](const char* line) { Calls.push_back(std::string("tell ") + line); };
    return p;
}

using Entry = decltype(&zwerpel_window_module);

Entry entry() {
    void* module = dlopen(ZWERPEL_WINDOW_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return nullptr;
    return reinterpret_cast<Entry>(dlsym(module, kModuleEntry));
}

TEST(WindowModule, AnswersOnlyItsOwnBuildAndCallsTheProgramOnlyThroughItsTable) {
    const Entry load = entry();
    ASSERT_NE(load, nullptr) << dlerror();
    static const Program program = lent();
    EXPECT_EQ(load("zwerpel-window 0.0 0000000000000000 none", &program), nullptr);
    EXPECT_EQ(load(kStamp, nullptr), nullptr);
    const Module* module = load(kStamp, &program);
    ASSERT_NE(module, nullptr);
    EXPECT_STREQ(module->stamp, kStamp);
    const platform::Platform& window = *module->platform;
    EXPECT_STREQ(window.name, "window");

    // The clock and the speaker are the program's.
    EXPECT_EQ(window.now_ns(), kLent);
    Tone tone;
    tone.frequency = 440;
    tone.start_ns = 1'000;
    tone.duration_ns = 2'000;
    window.play_tone(tone);
    ASSERT_EQ(Played.size(), 1u);
    EXPECT_EQ(Played[0].frequency, 440);

    // With no display the window does not open, and the player is told why
    // through the program (which adds what to do instead).
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_FALSE(window.open_display());
    const std::vector<std::string> expected = {
        "now_ns", "play until 3005",
        "tell kan geen venster openen: er is geen beeldscherm (DISPLAY en WAYLAND_DISPLAY zijn leeg); start het "
        "in een grafische sessie"};
    EXPECT_EQ(Calls, expected);
}

}  // namespace
}  // namespace zwerpel::window
