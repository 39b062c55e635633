/*
 * Fills one table of SDL function pointers at run time, on the first request, and answers later
 * requests from that same attempt.
 */
#include "platform/window/sdl.hpp"

#include <mutex>

#include "program/library.hpp"

namespace zwerpel::window::sdl {

namespace {

constexpr const char* kLibrary = "libSDL2-2.0.so.0";

bool load(Functions& sdl) {
    Library library(kLibrary);
    if (!library) return false;
// One name serves as member and symbol: SetHint pairs sdl.SetHint with "SDL_SetHint".
#define ZWERPEL_LOOK_UP(name) library.find(sdl.name, "SDL_" #name)
    // The chain stops at the first lookup that fails, so later members stay null; library() then
    // returns nullptr instead of a partly filled table.
    const bool complete =
        ZWERPEL_LOOK_UP(SetHint) && ZWERPEL_LOOK_UP(GetError) && ZWERPEL_LOOK_UP(InitSubSystem) &&
        ZWERPEL_LOOK_UP(QuitSubSystem) && ZWERPEL_LOOK_UP(Quit) &&
        ZWERPEL_LOOK_UP(GetDisplayUsableBounds) && ZWERPEL_LOOK_UP(CreateWindow) && ZWERPEL_LOOK_UP(DestroyWindow) &&
        ZWERPEL_LOOK_UP(SetWindowMinimumSize) && ZWERPEL_LOOK_UP(SetWindowIcon) && ZWERPEL_LOOK_UP(GetWindowFlags) &&
        ZWERPEL_LOOK_UP(SetWindowFullscreen) && ZWERPEL_LOOK_UP(GetWindowSurface) &&
        ZWERPEL_LOOK_UP(UpdateWindowSurface) && ZWERPEL_LOOK_UP(UpdateWindowSurfaceRects) &&
        ZWERPEL_LOOK_UP(MapRGB) && ZWERPEL_LOOK_UP(FillRect) && ZWERPEL_LOOK_UP(LockSurface) &&
        ZWERPEL_LOOK_UP(UnlockSurface) && ZWERPEL_LOOK_UP(CreateRGBSurfaceWithFormatFrom) &&
        ZWERPEL_LOOK_UP(FreeSurface) && ZWERPEL_LOOK_UP(StartTextInput) && ZWERPEL_LOOK_UP(PollEvent) &&
        ZWERPEL_LOOK_UP(WaitEventTimeout);
#undef ZWERPEL_LOOK_UP
    if (!complete) return false;
    library.keep();
    return true;
}

}  // namespace

const Functions* library() {
    static Functions sdl;
    static bool loaded = false;
    static std::once_flag once;
    // A load that returns false also counts as done: call_once does not run it again, and later
    // calls get nullptr too.
    std::call_once(once, [] { loaded = load(sdl); });
    return loaded ? &sdl : nullptr;
}

}  // namespace zwerpel::window::sdl
