// A stand-in for libasound whose device open waits for the test: every
// function of the real library is passed on to it, and snd_pcm_open first
// leaves the file "opening" in the folder $ZWERPEL_OPEN_GATE and waits until
// the test has put "go" beside it (at most ten seconds). Built as a library
// named libasound.so.2; a test process loads it (by its path) before the
// speaker loads libasound, which then finds this one.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#if !defined(ZWERPEL_REAL_ASOUND)
#error "the real library's path comes from the build"
#endif

namespace {

void* Real = nullptr;

__attribute__((constructor)) void open_real() { Real = dlopen(ZWERPEL_REAL_ASOUND, RTLD_NOW | RTLD_LOCAL); }

void* real(const char* name) { return Real != nullptr ? dlsym(Real, name) : nullptr; }

void wait_for_gate() {
    const char* gate = std::getenv("ZWERPEL_OPEN_GATE");
    if (gate == nullptr) return;
    const std::string opening = std::string(gate) + "/opening";
    const std::string go = std::string(gate) + "/go";
    const int fd = open(opening.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
    const timespec step{0, 1'000'000};
    for (int waited = 0; waited < 10'000 && access(go.c_str(), F_OK) != 0; ++waited) nanosleep(&step, nullptr);
}

}  // namespace

extern "C" {

// The function's own type: snd_pcm_t** is a pointer to a pointer to an
// incomplete type, the stream an enum.
int snd_pcm_open(void** pcm, const char* name, int stream, int mode) {
    wait_for_gate();
    using Open = int (*)(void**, const char*, int, int);
    const auto open_pcm = reinterpret_cast<Open>(real("snd_pcm_open"));
    return open_pcm != nullptr ? open_pcm(pcm, name, stream, mode) : -1;
}

// Every other function resolves to the real library's, whatever its type.
using Any = void (*)();
#define ZWERPEL_FORWARD(name)                                                          \
    Any zwerpel_resolve_##name() { return reinterpret_cast<Any>(real(#name)); }        \
    void name() __attribute__((ifunc("zwerpel_resolve_" #name)));
#include "slow_open_asound_names.inc"
#undef ZWERPEL_FORWARD

}  // extern "C"
