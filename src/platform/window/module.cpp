/*
 * Returns a constant table of two function pointers, valid while the module stays loaded.
 */
#include "platform/window/module.hpp"

#include "platform/window/window.hpp"

extern "C" const zwerpel::window::Module* zwerpel_window_module() {
    static constexpr zwerpel::window::Module kModule{zwerpel::window::start, zwerpel::window::window_platform};
    return &kModule;
}
