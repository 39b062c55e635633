// A playback stream on libasound's "default" device: 16-bit mono samples
// written in periods, each write waiting for room.
//
// libasound is not linked: it is loaded (dlopen) the first time a stream
// opens, so nothing of it is mapped before the first tone. On a desktop
// whose sound server owns the card, "default" is that server's plugin.
// A device that takes samples without ever waiting (ALSA's null plugin) is
// paced by the clock instead, so a write never turns into a busy loop.
// When the writes stop, the stream runs dry and the device plays silence:
// what it has played is cleared behind it, so an old buffer is never heard
// again.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zwerpel::speaker {

class AlsaOutput {
public:
    AlsaOutput() = default;
    ~AlsaOutput() { close(false); }
    AlsaOutput(const AlsaOutput&) = delete;
    AlsaOutput& operator=(const AlsaOutput&) = delete;

    // Whether libasound could be loaded (loads it the first time).
    static bool available();

    // Opens the default device for about `wanted_rate` samples a second and
    // periods of about `period` samples, two of them buffered. False (and
    // nothing open) when there is no device or it refuses the format.
    bool open(int wanted_rate, std::size_t period);
    bool is_open() const { return pcm_ != nullptr; }

    // The rate and period the device gave.
    int rate() const { return rate_; }
    std::size_t period() const { return period_; }

    // Writes `count` samples, waiting until the device has room for them.
    // After a pause or an underrun the stream starts again by itself. False
    // when the device is lost; it should then be closed.
    bool write(const std::int16_t* samples, std::size_t count);

    // The stream starts again at the next write (after a pause, or after
    // the writes stopped and it ran dry).
    void restart_pacing() {
        paced_from_ = -1;
        frames_ = 0;
    }

    // Closes the stream; with `let_finish`, first waits (at most a buffer's
    // length) until what was written has been played.
    void close(bool let_finish);

private:
    void pace(std::int64_t wrote_at, std::int64_t took_ns);

    void* pcm_ = nullptr;       // snd_pcm_t*
    int rate_ = 0;
    std::size_t period_ = 0;
    std::size_t buffer_ = 0;
    std::int64_t paced_from_ = -1;  // monotonic time of the stream's first sample; -1: not started
    std::int64_t frames_ = 0;       // written since then
};

}  // namespace zwerpel::speaker
