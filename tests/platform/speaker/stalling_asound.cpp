// A stand-in for libasound that stalls on request, for the tests of a sound
// device that stops answering. Built as libasound.so.2 in a folder of its
// own: a process that finds that folder first on LD_LIBRARY_PATH, or that
// loads it by its path before the speaker loads libasound, uses it in place
// of the real library, to which it forwards every call it does not hold up.
// It forwards only the functions the program's speaker uses.
//
// STALLING_ASOUND chooses what goes wrong (unset or empty: nothing):
//   block-open       snd_pcm_open never returns
//   slow-open:MS     snd_pcm_open returns after MS milliseconds
//   gated-open:DIR   snd_pcm_open leaves the file DIR/opening and returns
//                    once the test has put DIR/go beside it (at most after
//                    ten seconds)
//   block-write:N    the writes after the first N never return
//   no-frames        every write returns at once having taken no frames
// STALLING_ASOUND_LOG names a file to which a line "stalled" is appended
// when the device starts to misbehave (once a process), so that a test can
// wait for that very moment. Like the real library, the stand-in takes down
// what it holds when the process's exit-time destructors run; if a call is
// still inside it then, it appends "torn down under a call" to that file.
//
// A call that never returns waits in pause(): the program's speaker thread
// blocks every signal but the faults, so it stays there until the process
// ends, as a thread inside a stuck driver would.
#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef ZWERPEL_REAL_LIBASOUND
#error "the real library's path comes from the build"
#endif

namespace {

enum class Fault { None, BlockOpen, SlowOpen, GatedOpen, BlockWrite, NoFrames };

struct Settings {
    Fault fault = Fault::None;
    long amount = 0;  // SlowOpen: milliseconds; BlockWrite: writes that still go through
    std::string gate;  // GatedOpen: the folder
};

Settings settings() {
    Settings s;
    const char* value = std::getenv("STALLING_ASOUND");
    if (value == nullptr) return s;
    const std::string text(value);
    const auto number_after = [&](const char* prefix) { return std::atol(text.c_str() + std::strlen(prefix)); };
    if (text == "block-open") s.fault = Fault::BlockOpen;
    else if (text.rfind("slow-open:", 0) == 0) s.fault = Fault::SlowOpen, s.amount = number_after("slow-open:");
    else if (text.rfind("block-write:", 0) == 0) s.fault = Fault::BlockWrite, s.amount = number_after("block-write:");
    else if (text == "no-frames") s.fault = Fault::NoFrames;
    else if (text.rfind("gated-open:", 0) == 0) s.fault = Fault::GatedOpen, s.gate = text.substr(11);
    return s;
}

const Settings& the_settings() {
    static const Settings s = settings();
    return s;
}

void note(const char* line) {
    const char* path = std::getenv("STALLING_ASOUND_LOG");
    if (path == nullptr) return;
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    [[maybe_unused]] const auto n = write(fd, line, std::strlen(line));
    close(fd);
}

void note_stall() {
    static std::atomic<bool> noted{false};
    if (!noted.exchange(true)) note("stalled\n");
}

// Calls that have not returned yet.
std::atomic<int> Calls{0};

[[noreturn]] void stall() {
    note_stall();
    for (;;) pause();
}

void wait_for_gate(const std::string& gate) {
    const std::string opening = gate + "/opening";
    const std::string go = gate + "/go";
    const int fd = open(opening.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
    const timespec step{0, 1'000'000};
    for (int waited = 0; waited < 10'000 && access(go.c_str(), F_OK) != 0; ++waited) nanosleep(&step, nullptr);
}

// Run among the process's exit-time destructors, as libasound's own (which
// detaches the shared memory its mixing devices write to).
__attribute__((destructor)) void take_down() {
    if (Calls.load() > 0) note("torn down under a call\n");
}

void* real_library() {
    static void* const handle = dlopen(ZWERPEL_REAL_LIBASOUND, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

// The real library's `name`, of the type of the stand-in's own `Function`.
template <typename Function>
Function real(Function, const char* name) {
    void* handle = real_library();
    return handle == nullptr ? nullptr : reinterpret_cast<Function>(dlsym(handle, name));
}

// Counts a call as inside the stand-in while it lasts.
struct InCall {
    InCall() { Calls.fetch_add(1); }
    ~InCall() { Calls.fetch_sub(1); }
};

}  // namespace

// Calls the real library's function of the same name with the same arguments;
// fails as a missing device would when the real library is not there.
#define FORWARD(name, ...)                                      \
    do {                                                        \
        static const auto function = real(&name, #name);        \
        if (function == nullptr) return -ENODEV;                \
        return function(__VA_ARGS__);                           \
    } while (0)

extern "C" {

int snd_lib_error_set_handler(snd_lib_error_handler_t handler) { FORWARD(snd_lib_error_set_handler, handler); }

int snd_pcm_open(snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode) {
    const InCall inside;
    const Settings& s = the_settings();
    if (s.fault == Fault::GatedOpen) wait_for_gate(s.gate);
    if (s.fault == Fault::BlockOpen) stall();
    if (s.fault == Fault::SlowOpen) {
        note_stall();
        const timespec pause_for{s.amount / 1000, (s.amount % 1000) * 1'000'000};
        nanosleep(&pause_for, nullptr);
    }
    FORWARD(snd_pcm_open, pcm, name, stream, mode);
}

int snd_pcm_close(snd_pcm_t* pcm) { FORWARD(snd_pcm_close, pcm); }
int snd_pcm_nonblock(snd_pcm_t* pcm, int nonblock) { FORWARD(snd_pcm_nonblock, pcm, nonblock); }

int snd_pcm_hw_params_malloc(snd_pcm_hw_params_t** params) { FORWARD(snd_pcm_hw_params_malloc, params); }
void snd_pcm_hw_params_free(snd_pcm_hw_params_t* params) {
    static const auto function = real(&snd_pcm_hw_params_free, "snd_pcm_hw_params_free");
    if (function != nullptr) function(params);
}
int snd_pcm_hw_params_any(snd_pcm_t* pcm, snd_pcm_hw_params_t* params) { FORWARD(snd_pcm_hw_params_any, pcm, params); }
int snd_pcm_hw_params_set_access(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_access_t access) {
    FORWARD(snd_pcm_hw_params_set_access, pcm, params, access);
}
int snd_pcm_hw_params_set_format(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_format_t format) {
    FORWARD(snd_pcm_hw_params_set_format, pcm, params, format);
}
int snd_pcm_hw_params_set_channels(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, unsigned int channels) {
    FORWARD(snd_pcm_hw_params_set_channels, pcm, params, channels);
}
int snd_pcm_hw_params_set_rate_near(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, unsigned int* rate, int* dir) {
    FORWARD(snd_pcm_hw_params_set_rate_near, pcm, params, rate, dir);
}
int snd_pcm_hw_params_set_period_size_near(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_uframes_t* frames,
                                           int* dir) {
    FORWARD(snd_pcm_hw_params_set_period_size_near, pcm, params, frames, dir);
}
int snd_pcm_hw_params_set_buffer_size_near(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_uframes_t* frames) {
    FORWARD(snd_pcm_hw_params_set_buffer_size_near, pcm, params, frames);
}
int snd_pcm_hw_params_get_period_size(const snd_pcm_hw_params_t* params, snd_pcm_uframes_t* frames, int* dir) {
    FORWARD(snd_pcm_hw_params_get_period_size, params, frames, dir);
}
int snd_pcm_hw_params_get_buffer_size(const snd_pcm_hw_params_t* params, snd_pcm_uframes_t* frames) {
    FORWARD(snd_pcm_hw_params_get_buffer_size, params, frames);
}
int snd_pcm_hw_params(snd_pcm_t* pcm, snd_pcm_hw_params_t* params) { FORWARD(snd_pcm_hw_params, pcm, params); }

int snd_pcm_sw_params_malloc(snd_pcm_sw_params_t** params) { FORWARD(snd_pcm_sw_params_malloc, params); }
void snd_pcm_sw_params_free(snd_pcm_sw_params_t* params) {
    static const auto function = real(&snd_pcm_sw_params_free, "snd_pcm_sw_params_free");
    if (function != nullptr) function(params);
}
int snd_pcm_sw_params_current(snd_pcm_t* pcm, snd_pcm_sw_params_t* params) {
    FORWARD(snd_pcm_sw_params_current, pcm, params);
}
int snd_pcm_sw_params_get_boundary(const snd_pcm_sw_params_t* params, snd_pcm_uframes_t* boundary) {
    FORWARD(snd_pcm_sw_params_get_boundary, params, boundary);
}
int snd_pcm_sw_params_set_silence_threshold(snd_pcm_t* pcm, snd_pcm_sw_params_t* params, snd_pcm_uframes_t frames) {
    FORWARD(snd_pcm_sw_params_set_silence_threshold, pcm, params, frames);
}
int snd_pcm_sw_params_set_silence_size(snd_pcm_t* pcm, snd_pcm_sw_params_t* params, snd_pcm_uframes_t frames) {
    FORWARD(snd_pcm_sw_params_set_silence_size, pcm, params, frames);
}
int snd_pcm_sw_params(snd_pcm_t* pcm, snd_pcm_sw_params_t* params) { FORWARD(snd_pcm_sw_params, pcm, params); }

snd_pcm_sframes_t snd_pcm_writei(snd_pcm_t* pcm, const void* buffer, snd_pcm_uframes_t size) {
    const InCall inside;
    static std::atomic<long> writes{0};
    const Settings& s = the_settings();
    if (s.fault == Fault::BlockWrite && writes.fetch_add(1) >= s.amount) stall();
    if (s.fault == Fault::NoFrames) {
        note_stall();
        return 0;
    }
    FORWARD(snd_pcm_writei, pcm, buffer, size);
}

int snd_pcm_recover(snd_pcm_t* pcm, int err, int silent) { FORWARD(snd_pcm_recover, pcm, err, silent); }
int snd_pcm_delay(snd_pcm_t* pcm, snd_pcm_sframes_t* delay) { FORWARD(snd_pcm_delay, pcm, delay); }

}  // extern "C"
