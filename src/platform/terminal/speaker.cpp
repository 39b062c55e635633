#include "platform/terminal/speaker.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/terminal/clock.hpp"
#include "platform/terminal/tone_synth.hpp"

namespace zwerpel::terminal::speaker {

namespace {

constexpr int kWantedRate = 48000;
constexpr std::int16_t kAmplitude = 6000;  // a square wave is loud; keep it well below full scale

struct Early {
    double pitch_hz;
    std::int64_t duration_ns;
    std::int64_t end_monotonic_ns;
};

struct Speaker {
    // Order: `control` before `mutex`. The callback takes only `mutex`, and
    // no SDL call is made while holding it: SDL calls the callback with its
    // own device lock held.
    std::mutex control;               // serialises opening, pausing and closing
    std::mutex mutex;                 // guards what the callback touches
    std::optional<ToneSynth> synth;   // set once the device is open
    std::deque<Early> early;          // tones queued before that
    bool paused = false;
    std::thread opener;
    bool open_started = false;
    SDL_AudioDeviceID device = 0;
};

Speaker& the_speaker() {
    static Speaker speaker;
    return speaker;
}

void fill(void*, Uint8* stream, int length) {
    Speaker& s = the_speaker();
    std::lock_guard lock(s.mutex);
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    const auto count = static_cast<std::size_t>(length) / sizeof(std::int16_t);
    if (s.synth) s.synth->render(samples, count);
    else std::fill(samples, samples + count, std::int16_t{0});
}

// The sound libraries report a missing device on stderr, which is the game's
// screen; while they start and stop, stderr goes to /dev/null.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDERR_FILENO);
            close(null);
        }
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

void open_device_now();

// The opener thread: SDL keeps per-thread state (its error text), which a
// thread that SDL did not create has to release itself.
void open_device() {
    open_device_now();
    SDL_TLSCleanup();
}

void open_device_now() {
    Speaker& s = the_speaker();
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec have{};
    {
        QuietStderr quiet;
        // SDL would otherwise take over SIGINT and SIGTERM, which the
        // terminal platform handles itself.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "ZWERPEL");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        SDL_AudioSpec want{};
        want.freq = kWantedRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;  // about 11 ms: a click of 0.2 ticks is 10 ms
        want.callback = fill;
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    }
    if (device == 0) return;

    std::lock_guard control(s.control);
    {
        std::lock_guard lock(s.mutex);
        s.device = device;
    s.synth.emplace(have.freq, kAmplitude);
    // What should have sounded by now is gone; a tone that is sounding by the
    // schedule plays its remaining part.
    const std::int64_t now = clock::monotonic_ns();
        for (const Early& tone : s.early) {
            if (tone.end_monotonic_ns <= now) continue;
            s.synth->push(tone.pitch_hz, std::min(tone.duration_ns, tone.end_monotonic_ns - now));
        }
        s.early.clear();
    }
    SDL_PauseAudioDevice(device, s.paused ? 1 : 0);
}

}  // namespace

void play(const Tone& tone, std::int64_t end_monotonic_ns) {
    Speaker& s = the_speaker();
    std::lock_guard lock(s.mutex);
    const double pitch = speaker_pitch(tone.frequency);
    if (s.synth) {
        s.synth->push(pitch, tone.duration_ns);
        return;
    }
    s.early.push_back(Early{pitch, tone.duration_ns, end_monotonic_ns});
    if (!s.open_started) {
        s.open_started = true;
        s.opener = std::thread(open_device);
    }
}

void set_paused(bool paused) {
    Speaker& s = the_speaker();
    std::lock_guard control(s.control);
    SDL_AudioDeviceID device = 0;
    {
        std::lock_guard lock(s.mutex);
        s.paused = paused;
        device = s.device;
    }
    if (device != 0) SDL_PauseAudioDevice(device, paused ? 1 : 0);
}

void shutdown() {
    Speaker& s = the_speaker();
    if (s.opener.joinable()) s.opener.join();
    if (!s.open_started) return;
    std::lock_guard control(s.control);
    SDL_AudioDeviceID device = 0;
    {
        std::lock_guard lock(s.mutex);
        device = s.device;
        s.device = 0;
    }
    QuietStderr quiet;
    if (device != 0) SDL_CloseAudioDevice(device);
    SDL_Quit();
}

}  // namespace zwerpel::terminal::speaker
