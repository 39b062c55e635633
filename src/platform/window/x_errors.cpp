/*
 * Puts a filter in front of the Xlib error handler already in place, looked up at run time.
 */
#include "platform/window/x_errors.hpp"

#include <X11/Xlib.h>  // types only: libX11 itself is loaded at run time
#include <X11/Xproto.h>

#include "program/library.hpp"

namespace zwerpel::window {

namespace {

XErrorHandler Previous = nullptr;

int on_x_error(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return Previous != nullptr ? Previous(display, error) : 0;
}

}  // namespace

bool pass_over_stale_wakeups() {
    // The static runs this once; a second run would store on_x_error in Previous, and it would
    // then call itself without end.
    static const bool installed = [] {
        Library x11("libX11.so.6");
        XErrorHandler (*set_handler)(XErrorHandler) = nullptr;
        if (!x11.find(set_handler, "XSetErrorHandler")) return false;
        Previous = set_handler(on_x_error);
        // Otherwise x11's destructor would close libX11 on return.
        x11.keep();
        return true;
    }();
    return installed;
}

}  // namespace zwerpel::window
