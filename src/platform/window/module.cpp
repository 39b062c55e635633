/*
 * Trades call tables with the program: the entry stores the caller's and returns the window's, so
 * program() may be used only after the entry has accepted one.
 */
#include "platform/window/module.hpp"

#include <cstring>

#include "platform/window/state.hpp"
#include "platform/window/window.hpp"

namespace zwerpel::window {

namespace {
const Program* Calls = nullptr;
}  // namespace

const Program& program() { return *Calls; }

}  // namespace zwerpel::window

extern "C" const zwerpel::window::Module* zwerpel_window_module(const char* stamp,
                                                                const zwerpel::window::Program* program) {
    using namespace zwerpel::window;
    // Checked before Calls is set, so a refused table is never kept.
    if (stamp == nullptr || program == nullptr || std::strcmp(stamp, kStamp) != 0) return nullptr;
    Calls = program;
    static const Module kModule{kStamp, &window_platform()};
    return &kModule;
}
