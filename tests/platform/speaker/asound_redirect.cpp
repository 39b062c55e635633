// Puts the stalling stand-in (stalling_asound.cpp) in the place of libasound
// for the program's speaker where LD_LIBRARY_PATH cannot: in the window,
// SDL links the real libasound, so a stand-in found first by that name would
// have to be all of it. Preloaded (LD_PRELOAD), this passes every dlopen on,
// but opens the file named by STALLING_ASOUND_FILE when the program asks for
// "libasound.so.2" by that name.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

extern "C" void* dlopen(const char* file, int mode) {
    using Open = void* (*)(const char*, int);
    static const auto next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    const char* stand_in = std::getenv("STALLING_ASOUND_FILE");
    if (file != nullptr && stand_in != nullptr && std::strcmp(file, "libasound.so.2") == 0) file = stand_in;
    return next(file, mode);
}
