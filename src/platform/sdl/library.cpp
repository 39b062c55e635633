/*
 * Loads SDL2 at run time and hands out one shared table of its functions, complete or not at all.
 * The first call of library() opens the shared object and fills the table by name, with stderr
 * redirected meanwhile; later calls only return the stored outcome. The redirection is a scoped
 * guard working on the process-wide file descriptor, so a lock and a depth count shared by its
 * instances let only the outermost one swap and restore it.
 */
#include "platform/sdl/library.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace zwerpel::sdl {

namespace {

constexpr const char* kLibrary = "libSDL2-2.0.so.0";

template <typename Function>
bool look_up(void* handle, Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

bool load(Library& sdl) {
    void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
#define ZWERPEL_LOOK_UP(name) look_up(handle, sdl.name, "SDL_" #name)
    const bool complete =
        ZWERPEL_LOOK_UP(SetHint) && ZWERPEL_LOOK_UP(GetError) && ZWERPEL_LOOK_UP(InitSubSystem) &&
        ZWERPEL_LOOK_UP(QuitSubSystem) && ZWERPEL_LOOK_UP(Quit) && ZWERPEL_LOOK_UP(OpenAudioDevice) &&
        ZWERPEL_LOOK_UP(PauseAudioDevice) && ZWERPEL_LOOK_UP(CloseAudioDevice) &&
        ZWERPEL_LOOK_UP(GetDisplayUsableBounds) && ZWERPEL_LOOK_UP(CreateWindow) && ZWERPEL_LOOK_UP(DestroyWindow) &&
        ZWERPEL_LOOK_UP(SetWindowMinimumSize) && ZWERPEL_LOOK_UP(SetWindowIcon) && ZWERPEL_LOOK_UP(GetWindowFlags) &&
        ZWERPEL_LOOK_UP(SetWindowFullscreen) && ZWERPEL_LOOK_UP(GetWindowSurface) &&
        ZWERPEL_LOOK_UP(UpdateWindowSurface) && ZWERPEL_LOOK_UP(UpdateWindowSurfaceRects) &&
        ZWERPEL_LOOK_UP(MapRGB) && ZWERPEL_LOOK_UP(FillRect) && ZWERPEL_LOOK_UP(LockSurface) &&
        ZWERPEL_LOOK_UP(UnlockSurface) && ZWERPEL_LOOK_UP(CreateRGBSurfaceWithFormatFrom) &&
        ZWERPEL_LOOK_UP(FreeSurface) && ZWERPEL_LOOK_UP(StartTextInput) && ZWERPEL_LOOK_UP(PollEvent) &&
        ZWERPEL_LOOK_UP(WaitEventTimeout);
    // The chain stops at the first missing name, leaving the table part filled; library() then
    // returns nullptr, so these pointers never get out.
    if (!complete) {
        dlclose(handle);
        return false;
    }
    // Outside the chain because its absence is no failure. The handle stays open from here on,
    // which keeps the pointers valid.
    ZWERPEL_LOOK_UP(TLSCleanup);
#undef ZWERPEL_LOOK_UP
    return true;
}

}  // namespace

const Library* library() {
    static Library sdl;
    static bool loaded = false;
    static std::once_flag once;
    // A failed load is remembered too and not tried again.
    std::call_once(once, [] {
        QuietStderr quiet;
        loaded = load(sdl);
    });
    return loaded ? &sdl : nullptr;
}

namespace {
// Threads take turns: two that swapped stderr at the same time could restore
// each other's /dev/null. The same thread may nest them.
std::recursive_mutex& quiet_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}
int quiet_depth = 0;  // guarded by quiet_mutex
}  // namespace

QuietStderr::QuietStderr() {
    quiet_mutex().lock();
    // A nested guard keeps its lock but leaves saved_ at -1.
    if (quiet_depth++ > 0) return;
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDERR_FILENO);
        close(null);
    }
}

QuietStderr::~QuietStderr() {
    if (--quiet_depth == 0) {
        // Flushed before the restore, so text still buffered goes to /dev/null as well.
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    quiet_mutex().unlock();
}

}  // namespace zwerpel::sdl
