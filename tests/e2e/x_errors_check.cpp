// Checks the window's X error handler against a real X server (DISPLAY):
// a SendEvent to a window that another connection has destroyed, the race
// at the window's close, is passed over; any other error still reaches the
// handler that was installed before. Exits 0 when both hold, else 1 with a
// line on stderr.
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstdio>

#include "platform/window/x_errors.hpp"

namespace {

int Forwarded = 0;
unsigned char LastRequest = 0;

int count_error(Display*, XErrorEvent* error) {
    ++Forwarded;
    LastRequest = error->request_code;
    return 0;
}

}  // namespace

int main() {
    XSetErrorHandler(count_error);
    if (!zwerpel::window::pass_over_stale_wakeups()) {
        std::fprintf(stderr, "x_errors_check: libX11 could not be loaded\n");
        return 1;
    }
    Display* main_connection = XOpenDisplay(nullptr);
    Display* other_connection = XOpenDisplay(nullptr);
    if (main_connection == nullptr || other_connection == nullptr) {
        std::fprintf(stderr, "x_errors_check: no X display\n");
        return 1;
    }
    const Window window = XCreateSimpleWindow(main_connection, DefaultRootWindow(main_connection), 0, 0, 10, 10, 0, 0, 0);
    XSync(main_connection, False);
    XDestroyWindow(main_connection, window);
    XSync(main_connection, False);

    XEvent wakeup{};
    wakeup.xclient.type = ClientMessage;
    wakeup.xclient.window = window;
    wakeup.xclient.format = 32;
    XSendEvent(other_connection, window, False, NoEventMask, &wakeup);
    XSync(other_connection, False);
    if (Forwarded != 0) {
        std::fprintf(stderr, "x_errors_check: the wake-up for the destroyed window reached the old handler\n");
        return 1;
    }
    XMapWindow(other_connection, window);
    XSync(other_connection, False);
    if (Forwarded != 1 || LastRequest != X_MapWindow) {
        std::fprintf(stderr, "x_errors_check: another error did not reach the old handler (%d errors)\n", Forwarded);
        return 1;
    }
    XCloseDisplay(other_connection);
    XCloseDisplay(main_connection);
    return 0;
}
