// What the speaker does with the tone schedule, apart from the sound system:
// which tones wait for a device, which of them still sound once it is ready,
// when an unused device may close, and when everything has been played.
//
// Every decision is a function of the times handed in (monotonic
// nanoseconds), so the tests run it without a device. The speaker calls it
// under its own lock, from the program's thread and from its own thread,
// which opens the device and writes the samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/speaker/tone_synth.hpp"

namespace zwerpel::speaker {

class SpeakerState {
public:
    // A tone that ended this long before the device was ready is dropped:
    // heard that late, it would no longer belong to what the screen shows.
    // Anything younger plays in full, a little late.
    static constexpr std::int64_t kStaleNs = 500'000'000;
    // A device that has had nothing to play for this long is closed, so that
    // its audio thread stops waking up; the next tone opens it again.
    static constexpr std::int64_t kIdleCloseNs = 2'000'000'000;
    // The silence that follows the last tone before the stream may run dry:
    // a recording of the stream keeps tones that were apart in time apart.
    static constexpr std::int64_t kTrailNs = 25'000'000;

    explicit SpeakerState(std::int16_t amplitude) : amplitude_(amplitude) {}

    // Queues a tone of `pitch_hz` lasting `duration_ns` whose place in the
    // schedule ends at `end_ns`. With a device open it goes straight to the
    // synth; otherwise it waits for one.
    void add(double pitch_hz, std::int64_t duration_ns, std::int64_t end_ns);

    bool device_open() const { return synth_.has_value(); }
    // Tones wait for a device to be opened.
    bool wants_device() const { return !synth_ && !waiting_.empty(); }

    // A device playing `sample_rate` samples a second became ready at
    // `ready_ns`. The waiting tones play in order and in full, except those
    // that ended more than kStaleNs before it was ready.
    void device_opened(int sample_rate, std::int64_t ready_ns);
    // The device has closed; tones still in the synth are gone with it.
    void device_closed();
    // No device will come for the waiting tones.
    void drop_waiting() { waiting_.clear(); }

    // The next samples for the device: fills `out` and notes when the synth ran dry.
    void render(std::int16_t* out, std::size_t count, std::int64_t now_ns);

    // When the open device may close: kIdleCloseNs after the synth ran dry.
    // Empty while anything is left to play or no device is open.
    std::optional<std::int64_t> idle_close_at() const;

    // Everything queued has been rendered, and at least kTrailNs of silence
    // after it. True when nothing was queued.
    bool drained() const;

    // The device stops where it is; time paused does not make the waiting
    // tones stale.
    void pause(std::int64_t now_ns);
    void resume(std::int64_t now_ns);
    bool paused() const { return paused_; }

    std::size_t waiting() const { return waiting_.size(); }

private:
    struct Waiting {
        double pitch_hz;
        std::int64_t duration_ns;
        std::int64_t end_ns;
    };

    std::int16_t amplitude_;
    std::deque<Waiting> waiting_;     // tones queued while no device is open
    std::optional<ToneSynth> synth_;  // set while a device is open
    std::optional<std::int64_t> quiet_since_;  // when the synth ran dry
    std::int64_t quiet_samples_ = 0;  // silent samples rendered since it ran dry
    std::int64_t trail_samples_ = 0;  // kTrailNs at the device's rate
    bool paused_ = false;
    std::int64_t paused_at_ = 0;
};

}  // namespace zwerpel::speaker
