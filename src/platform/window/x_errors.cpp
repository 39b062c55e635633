/*
 * Puts a filter in front of the process's X error handler: one kind of error is swallowed, the
 * others go to the handler it replaced.
 */
#include "platform/window/x_errors.hpp"

#include <X11/Xlib.h>  // types only: libX11 itself is loaded at run time
#include <X11/Xproto.h>
#include <dlfcn.h>

namespace zwerpel::window {

namespace {

XErrorHandler Previous = nullptr;

int on_x_error(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return Previous != nullptr ? Previous(display, error) : 0;
}

}  // namespace

bool pass_over_stale_wakeups() {
    // The static makes this run once. A second installation would get on_x_error back as Previous,
    // and it would then call itself without end.
    static const bool installed = [] {
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11 == nullptr) return false;
        using SetHandler = XErrorHandler (*)(XErrorHandler);
        auto set_handler = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler"));
        if (set_handler == nullptr) return false;
        Previous = set_handler(on_x_error);
        return true;
    }();
    return installed;
}

}  // namespace zwerpel::window
