#include "platform/speaker/alsa_output.hpp"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <mutex>

#include "platform/clock/clock.hpp"
#include "program/library.hpp"

namespace zwerpel::speaker {

namespace {

constexpr const char* kLibrary = "libasound.so.2";
constexpr int kWriteAttempts = 4;  // a write that keeps failing after recovery: the device is lost

// The libasound functions the speaker calls; the types come from its header.
struct Library {
    decltype(&snd_lib_error_set_handler) error_set_handler = nullptr;
    decltype(&snd_pcm_open) open = nullptr;
    decltype(&snd_pcm_close) close = nullptr;
    decltype(&snd_pcm_nonblock) nonblock = nullptr;
    decltype(&snd_pcm_hw_params_malloc) params_malloc = nullptr;
    decltype(&snd_pcm_hw_params_free) params_free = nullptr;
    decltype(&snd_pcm_hw_params_any) params_any = nullptr;
    decltype(&snd_pcm_hw_params_set_access) set_access = nullptr;
    decltype(&snd_pcm_hw_params_set_format) set_format = nullptr;
    decltype(&snd_pcm_hw_params_set_channels) set_channels = nullptr;
    decltype(&snd_pcm_hw_params_set_rate_near) set_rate_near = nullptr;
    decltype(&snd_pcm_hw_params_set_period_size_near) set_period_near = nullptr;
    decltype(&snd_pcm_hw_params_set_buffer_size_near) set_buffer_near = nullptr;
    decltype(&snd_pcm_hw_params_get_period_size) get_period = nullptr;
    decltype(&snd_pcm_hw_params_get_buffer_size) get_buffer = nullptr;
    decltype(&snd_pcm_hw_params) apply = nullptr;
    decltype(&snd_pcm_sw_params_malloc) sw_malloc = nullptr;
    decltype(&snd_pcm_sw_params_free) sw_free = nullptr;
    decltype(&snd_pcm_sw_params_current) sw_current = nullptr;
    decltype(&snd_pcm_sw_params_get_boundary) sw_boundary = nullptr;
    decltype(&snd_pcm_sw_params_set_silence_threshold) sw_silence_threshold = nullptr;
    decltype(&snd_pcm_sw_params_set_silence_size) sw_silence_size = nullptr;
    decltype(&snd_pcm_sw_params) sw_apply = nullptr;
    decltype(&snd_pcm_writei) writei = nullptr;
    decltype(&snd_pcm_recover) recover = nullptr;
    decltype(&snd_pcm_delay) delay = nullptr;
};

// libasound says what it finds wrong (no device, no configuration) through
// this handler, which it calls instead of writing to stderr; in a terminal
// stderr is the game's screen. The process's stderr itself is left alone, so
// that what the program has to say there meanwhile is still said.
void ignore_error(const char*, int, const char*, int, const char*, ...) {}

bool load(Library& a) {
    zwerpel::Library library(kLibrary);
    if (!library) return false;
#define ZWERPEL_LOOK_UP(field, name) library.find(a.field, #name)
    const bool complete =
        ZWERPEL_LOOK_UP(error_set_handler, snd_lib_error_set_handler) && ZWERPEL_LOOK_UP(open, snd_pcm_open) &&
        ZWERPEL_LOOK_UP(close, snd_pcm_close) && ZWERPEL_LOOK_UP(nonblock, snd_pcm_nonblock) &&
        ZWERPEL_LOOK_UP(params_malloc, snd_pcm_hw_params_malloc) &&
        ZWERPEL_LOOK_UP(params_free, snd_pcm_hw_params_free) && ZWERPEL_LOOK_UP(params_any, snd_pcm_hw_params_any) &&
        ZWERPEL_LOOK_UP(set_access, snd_pcm_hw_params_set_access) &&
        ZWERPEL_LOOK_UP(set_format, snd_pcm_hw_params_set_format) &&
        ZWERPEL_LOOK_UP(set_channels, snd_pcm_hw_params_set_channels) &&
        ZWERPEL_LOOK_UP(set_rate_near, snd_pcm_hw_params_set_rate_near) &&
        ZWERPEL_LOOK_UP(set_period_near, snd_pcm_hw_params_set_period_size_near) &&
        ZWERPEL_LOOK_UP(set_buffer_near, snd_pcm_hw_params_set_buffer_size_near) &&
        ZWERPEL_LOOK_UP(get_period, snd_pcm_hw_params_get_period_size) &&
        ZWERPEL_LOOK_UP(get_buffer, snd_pcm_hw_params_get_buffer_size) && ZWERPEL_LOOK_UP(apply, snd_pcm_hw_params) &&
        ZWERPEL_LOOK_UP(sw_malloc, snd_pcm_sw_params_malloc) && ZWERPEL_LOOK_UP(sw_free, snd_pcm_sw_params_free) &&
        ZWERPEL_LOOK_UP(sw_current, snd_pcm_sw_params_current) &&
        ZWERPEL_LOOK_UP(sw_boundary, snd_pcm_sw_params_get_boundary) &&
        ZWERPEL_LOOK_UP(sw_silence_threshold, snd_pcm_sw_params_set_silence_threshold) &&
        ZWERPEL_LOOK_UP(sw_silence_size, snd_pcm_sw_params_set_silence_size) &&
        ZWERPEL_LOOK_UP(sw_apply, snd_pcm_sw_params) && ZWERPEL_LOOK_UP(writei, snd_pcm_writei) && ZWERPEL_LOOK_UP(recover, snd_pcm_recover) &&
        ZWERPEL_LOOK_UP(delay, snd_pcm_delay);
#undef ZWERPEL_LOOK_UP
    if (!complete) return false;
    library.keep();
    a.error_set_handler(ignore_error);
    return true;
}

// Loaded the first time (from any thread; later calls wait for the first);
// nullptr when the library or one of its functions is missing.
const Library* library() {
    static Library alsa;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] { loaded = load(alsa); });
    return loaded ? &alsa : nullptr;
}

// 16-bit mono, interleaved, `period` frames a period and two periods
// buffered.
bool configure(const Library& a, snd_pcm_t* pcm, unsigned& rate, snd_pcm_uframes_t& period,
               snd_pcm_uframes_t& buffer) {
    snd_pcm_hw_params_t* params = nullptr;
    if (a.params_malloc(&params) < 0) return false;
    int dir = 0;
    buffer = 2 * period;
    const bool ok = a.params_any(pcm, params) >= 0 &&
                    a.set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
                    a.set_format(pcm, params, SND_PCM_FORMAT_S16) >= 0 && a.set_channels(pcm, params, 1) >= 0 &&
                    a.set_rate_near(pcm, params, &rate, &dir) >= 0 &&
                    a.set_period_near(pcm, params, &period, &dir) >= 0 &&
                    a.set_buffer_near(pcm, params, &buffer) >= 0 && a.apply(pcm, params) >= 0 &&
                    a.get_period(params, &period, &dir) >= 0 && a.get_buffer(params, &buffer) >= 0;
    a.params_free(params);
    return ok && rate > 0 && period > 0 && buffer >= period;
}

// The device clears what it has played (a silence threshold of 0 and a
// silence size of the boundary), so a stream that runs dry between tones
// plays silence, not the samples left in its buffer. A device that refuses
// still plays; it is only not cleared.
void clear_behind(const Library& a, snd_pcm_t* pcm) {
    snd_pcm_sw_params_t* params = nullptr;
    if (a.sw_malloc(&params) < 0) return;
    snd_pcm_uframes_t boundary = 0;
    if (a.sw_current(pcm, params) >= 0 && a.sw_boundary(params, &boundary) >= 0 &&
        a.sw_silence_threshold(pcm, params, 0) >= 0 && a.sw_silence_size(pcm, params, boundary) >= 0) {
        a.sw_apply(pcm, params);
    }
    a.sw_free(params);
}

void sleep_until(std::int64_t monotonic_ns) {
    while (!clock::sleep_to(monotonic_ns)) {
    }
}

}  // namespace

bool AlsaOutput::available() { return library() != nullptr; }

bool AlsaOutput::open(int wanted_rate, std::size_t period) {
    close(false);
    const Library* a = library();
    if (a == nullptr) return false;
    snd_pcm_t* pcm = nullptr;
    // A device that another program holds makes a blocking open wait until
    // it is let go, and the end of the program would wait with it: open
    // without waiting, then let the writes wait for room.
    if (a->open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
    unsigned rate = static_cast<unsigned>(wanted_rate);
    snd_pcm_uframes_t frames = period;
    snd_pcm_uframes_t buffer = 0;
    if (a->nonblock(pcm, 0) < 0 || !configure(*a, pcm, rate, frames, buffer)) {
        a->close(pcm);
        return false;
    }
    clear_behind(*a, pcm);
    pcm_ = pcm;
    rate_ = static_cast<int>(rate);
    period_ = frames;
    buffer_ = buffer;
    restart_pacing();
    return true;
}

bool AlsaOutput::write(const std::int16_t* samples, std::size_t count) {
    if (pcm_ == nullptr) return false;
    const Library& a = *library();
    auto* pcm = static_cast<snd_pcm_t*>(pcm_);
    const std::int64_t began = clock::monotonic_ns();
    std::size_t done = 0;
    for (int failures = 0; done < count;) {
        const snd_pcm_sframes_t n = a.writei(pcm, samples + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // A blocking write that takes nothing will not take more when asked
        // again at once: the device is lost.
        if (n == 0) {
            if (++failures == kWriteAttempts) return false;
            continue;
        }
        // An underrun (the program was paused) or a suspended device starts again.
        if (++failures == kWriteAttempts || a.recover(pcm, static_cast<int>(n), 1) < 0) return false;
        restart_pacing();
    }
    frames_ += static_cast<std::int64_t>(count);
    pace(began, clock::monotonic_ns() - began);
    return true;
}

// A device keeps the stream a buffer ahead by making the writes wait; one
// that never waits is held to the same by the clock.
void AlsaOutput::pace(std::int64_t wrote_at, std::int64_t took_ns) {
    const auto to_ns = [this](std::int64_t frames) { return frames * 1'000'000'000 / rate_; };
    const std::int64_t period_ns = to_ns(static_cast<std::int64_t>(period_));
    const std::int64_t buffer_ns = to_ns(static_cast<std::int64_t>(buffer_));
    const std::int64_t now = wrote_at + took_ns;
    if (paced_from_ < 0 || took_ns > period_ns / 4) {
        // The device's own time: what it holds now is about a buffer.
        paced_from_ = now + std::min(buffer_ns, to_ns(frames_)) - to_ns(frames_);
        return;
    }
    const std::int64_t due = paced_from_ + to_ns(frames_) - buffer_ns;
    if (due > now) sleep_until(due);
}

void AlsaOutput::close(bool let_finish) {
    if (pcm_ == nullptr) return;
    const Library& a = *library();
    auto* pcm = static_cast<snd_pcm_t*>(pcm_);
    snd_pcm_sframes_t queued = 0;
    if (let_finish && a.delay(pcm, &queued) >= 0 && queued > 0) {
        const std::int64_t frames = std::min<std::int64_t>(queued, static_cast<std::int64_t>(buffer_));
        sleep_until(clock::monotonic_ns() + frames * 1'000'000'000 / rate_);
    }
    a.close(pcm);
    pcm_ = nullptr;
    frames_ = 0;
}

}  // namespace zwerpel::speaker
