// The window as a module of its own, zwerpel-window.so, which the program
// loads only when it opens a window: a game in a terminal never maps the
// window, the renderer, the font reader, zlib or SDL.
//
// This header is the whole of what the program and the module hand each
// other. The module exports one C function, zwerpel_window_module; the
// program passes it a Program table, the only calls the module makes into
// the program, and gets the window's seam table back. The module holds its
// own copies of the console's pure rules it uses (the blink rule, code page
// 437, UTF-8), which keep no state; everything with state (the clock, the
// speaker) it reaches through the table, so the process holds one of each.
#pragma once

#include <cstdint>

#include "console/platform.hpp"
#include "console/types.hpp"

namespace zwerpel::window {

// What the module may call in the program.
struct Program {
    // The program's clock (platform/clock/clock.hpp).
    std::int64_t (*monotonic_ns)();
    bool (*sleep_to)(std::int64_t monotonic_ns);
    std::int64_t (*now_ns)();
    std::int64_t (*monotonic_at)(std::int64_t program_ns);
    // The speaker (platform/speaker/speaker.hpp).
    void (*play)(const Tone& tone, std::int64_t end_monotonic_ns);
    void (*shutdown)();
    // Tells the player why the window cannot open: one line (without
    // "zwerpel: " before it and what the player can do instead after it,
    // which it adds), on stderr and, for a program started from a desktop
    // launcher, in a message box.
    void (*tell)(const char* line);
};

// What the module gives back.
struct Module {
    // The build stamp of the module (kStamp as the module was built).
    const char* stamp;
    // The window's seam table. Its open_display reads the font, loads SDL and
    // opens the window, or tells the player why not and returns false.
    const platform::Platform* platform;
};

// Names the build that program and module come from: the version and the
// look of this header and the types it passes, and how it was compiled. A
// module of another build is refused before it is loaded (the program finds
// its own stamp in the file), and again by the entry.
inline constexpr const char kStamp[] = ZWERPEL_WINDOW_STAMP;
inline constexpr const char kStampPrefix[] = "zwerpel-window ";

}  // namespace zwerpel::window

// The module's entry, by this name (kModuleEntry). `stamp` is the program's
// kStamp; null when it is not the module's own. `program` lives for the rest
// of the run.
extern "C" const zwerpel::window::Module* zwerpel_window_module(const char* stamp,
                                                                const zwerpel::window::Program* program);

namespace zwerpel::window {
inline constexpr const char* kModuleEntry = "zwerpel_window_module";
}  // namespace zwerpel::window
