#include "platform/speaker/speaker.hpp"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/sdl/library.hpp"
#include "platform/speaker/clock.hpp"
#include "platform/speaker/speaker_state.hpp"

namespace zwerpel::speaker {

namespace {

constexpr int kWantedRate = 48000;
// About 21 ms a buffer: half the audio thread's wake-ups of 512 samples,
// and a click still sounds within the game step it belongs to (110 ms).
constexpr Uint16 kBufferSamples = 2048;
constexpr std::int16_t kAmplitude = 6000;  // a square wave is loud; keep it well below full scale
// How often the opener thread looks whether a playing device has gone idle.
constexpr std::int64_t kIdleCheckNs = 500'000'000;
// How long the end of the program waits for the last tone to reach the device.
constexpr std::int64_t kDrainLimitNs = 500'000'000;
// After a device that worked fails to open again, tones are dropped this
// long before the next try, so a lost device does not cost an attempt per tone.
constexpr std::int64_t kRetryNs = 5'000'000'000;

struct Speaker {
    // Order: `control` before `mutex`. The callback takes only `mutex`, and
    // no SDL call is made while holding it: SDL calls the callback with its
    // own device lock held. `control` keeps a pause from meeting an open or
    // a close of the same device.
    std::mutex control;
    std::mutex mutex;                  // guards everything below but `sdl` and `loaded`
    std::condition_variable wake;      // the opener thread waits on it with `mutex`
    SpeakerState state{kAmplitude};
    SDL_AudioDeviceID device = 0;      // set while open
    std::thread opener;
    bool started = false;              // the opener thread runs
    bool unavailable = false;          // no SDL or no device: silent for the rest of the run
    bool ever_opened = false;
    std::int64_t retry_after = 0;      // monotonic; 0: no wait
    bool finishing = false;            // the program ends: no more idle closing
    bool stopping = false;             // the opener thread closes everything and ends

    // Written by the opener thread only, before `device` is first set.
    const sdl::Library* sdl = nullptr;
    bool loaded = false;
    // Set before the first tone: SDL's audio is started and ended by the
    // platform's own thread, the speaker only opens and closes devices.
    bool hosted = false;
    bool busy = false;                 // the opener thread is opening or closing a device
};

// Never destroyed: the opener thread may still be running when the process
// leaves by a path other than shutdown().
Speaker& the_speaker() {
    static Speaker* const speaker = new Speaker;
    return *speaker;
}

void fill(void*, Uint8* stream, int length) {
    Speaker& s = the_speaker();
    const std::int64_t now = clock::monotonic_ns();
    std::lock_guard lock(s.mutex);
    s.state.render(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(length) / sizeof(std::int16_t),
                   now);
}

// Loads SDL the first time, starts its audio and opens a device; 0 if any of
// it fails.
SDL_AudioDeviceID start_device(Speaker& s, SDL_AudioSpec& have) {
    sdl::QuietStderr quiet;
    if (!s.loaded) {
        s.sdl = sdl::library();
        s.loaded = s.sdl != nullptr;
    }
    if (!s.loaded) return 0;
    if (!s.hosted) {
        // SDL would otherwise take over SIGINT and SIGTERM, which the
        // terminal platform handles itself.
        s.sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        s.sdl->SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "ZWERPEL");
        if (s.sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    }
    SDL_AudioSpec want{};
    want.freq = kWantedRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBufferSamples;
    want.callback = fill;
    const SDL_AudioDeviceID device = s.sdl->OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0 && !s.hosted) s.sdl->QuitSubSystem(SDL_INIT_AUDIO);
    return device;
}

// Opens a device for the waiting tones and hands them over.
void open_device(Speaker& s) {
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = start_device(s, have);
    std::lock_guard control(s.control);
    bool paused = false;
    {
        std::lock_guard lock(s.mutex);
        if (device == 0) {
            s.state.drop_waiting();
            // A system that never opened a device will not get one; one that
            // did may have lost it for a while.
            if (s.ever_opened && s.loaded) s.retry_after = clock::monotonic_ns() + kRetryNs;
            else s.unavailable = true;
            return;
        }
        s.device = device;
        s.ever_opened = true;
        s.state.device_opened(have.freq, clock::monotonic_ns());
        paused = s.state.paused();
    }
    s.sdl->PauseAudioDevice(device, paused ? 1 : 0);
}

// Closes the device and stops SDL's audio, whose threads would otherwise
// keep waking up; with `only_if_idle`, only if it still has nothing to play.
void close_device(Speaker& s, bool only_if_idle) {
    SDL_AudioDeviceID device = 0;
    {
        std::lock_guard control(s.control);
        std::lock_guard lock(s.mutex);
        if (only_if_idle) {
            const auto at = s.state.idle_close_at();
            if (!at || clock::monotonic_ns() < *at) return;
        }
        device = s.device;
        s.device = 0;
        s.state.device_closed();
    }
    if (device == 0) return;
    sdl::QuietStderr quiet;
    s.sdl->CloseAudioDevice(device);
    if (!s.hosted) s.sdl->QuitSubSystem(SDL_INIT_AUDIO);
}

std::chrono::steady_clock::time_point at_monotonic(std::int64_t ns) {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns));
}

// The opener thread: opens the device whenever tones wait for one, closes it
// once it has gone idle, and at the end closes everything. Without SDL or a
// device it ends at once.
void run_opener() {
    pthread_setname_np(pthread_self(), "zwerpel-speaker");
    Speaker& s = the_speaker();
    std::unique_lock lock(s.mutex);
    while (!s.stopping && !s.unavailable) {
        if (s.state.wants_device()) {
            s.busy = true;
            lock.unlock();
            open_device(s);
            lock.lock();
            s.busy = false;
            continue;
        }
        if (!s.state.device_open() || s.finishing) {
            s.wake.wait(lock);
            continue;
        }
        const std::int64_t now = clock::monotonic_ns();
        const auto idle_at = s.state.idle_close_at();
        if (idle_at && now >= *idle_at) {
            s.busy = true;
            lock.unlock();
            close_device(s, true);
            lock.lock();
            s.busy = false;
            continue;
        }
        // The callback does not wake this thread when the sound runs out;
        // look again in a while.
        s.wake.wait_until(lock, at_monotonic(idle_at ? *idle_at : now + kIdleCheckNs));
    }
    lock.unlock();
    close_device(s, false);
    if (s.loaded) {
        sdl::QuietStderr quiet;
        if (!s.hosted) s.sdl->Quit();
        // SDL keeps per-thread state (its error text), which a thread that
        // SDL did not create has to release itself.
        if (s.sdl->TLSCleanup != nullptr) s.sdl->TLSCleanup();
    }
}

// The opener thread and the threads SDL starts from it leave the program's
// signals (Ctrl+C, Ctrl+Z, resizes) to the main thread; faults still reach
// the crash handler from any thread.
void start_opener(Speaker& s) {
    sigset_t block;
    sigset_t saved;
    sigfillset(&block);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) sigdelset(&block, fault);
    pthread_sigmask(SIG_BLOCK, &block, &saved);
    s.opener = std::thread(run_opener);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace

void play(const Tone& tone, std::int64_t end_monotonic_ns) {
    Speaker& s = the_speaker();
    std::lock_guard lock(s.mutex);
    if (s.unavailable || s.stopping) return;
    if (!s.state.device_open() && s.retry_after != 0) {
        if (clock::monotonic_ns() < s.retry_after) return;
        s.retry_after = 0;
    }
    s.state.add(speaker_pitch(tone.frequency), tone.duration_ns, end_monotonic_ns);
    if (!s.state.wants_device()) return;
    if (s.started) {
        s.wake.notify_one();
    } else {
        s.started = true;
        start_opener(s);
    }
}

void use_host_audio() {
    Speaker& s = the_speaker();
    std::lock_guard lock(s.mutex);
    s.hosted = true;
}

HostAudio host_audio() {
    Speaker& s = the_speaker();
    std::lock_guard lock(s.mutex);
    if (s.unavailable) return HostAudio::Unavailable;
    // No open can start until the next play(), which the host makes itself.
    const bool unused = !s.busy && s.device == 0 && !s.state.wants_device() && !s.state.device_open();
    return unused ? HostAudio::Unused : HostAudio::InUse;
}

void set_paused(bool paused) {
    Speaker& s = the_speaker();
    std::lock_guard control(s.control);
    SDL_AudioDeviceID device = 0;
    {
        std::lock_guard lock(s.mutex);
        const std::int64_t now = clock::monotonic_ns();
        if (paused) s.state.pause(now);
        else s.state.resume(now);
        device = s.device;
    }
    if (device != 0) s.sdl->PauseAudioDevice(device, paused ? 1 : 0);
}

void shutdown() {
    Speaker& s = the_speaker();
    {
        std::unique_lock lock(s.mutex);
        if (!s.started) return;
        // What end_program waited for by the schedule may still be on its
        // way to the device: the opener may be late, the synth is up to a
        // buffer behind.
        s.finishing = true;
        const std::int64_t limit = clock::monotonic_ns() + kDrainLimitNs;
        while (!s.unavailable && !s.state.drained() && clock::monotonic_ns() < limit) {
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            lock.lock();
        }
        s.stopping = true;
    }
    s.wake.notify_one();
    s.opener.join();
}

}  // namespace zwerpel::speaker
