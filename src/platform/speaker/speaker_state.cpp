/*
 * Moves tones from a waiting list into a synth that exists only while a device is open, and tracks
 * how long that synth has been dry. render starts the quiet time that drained and idle_close_at
 * read; a new tone clears it. Nothing here locks or reads a clock, so callers serialise the calls
 * and pass times from one clock.
 */
#include "platform/speaker/speaker_state.hpp"

#include <algorithm>

namespace zwerpel::speaker {

void SpeakerState::add(double pitch_hz, std::int64_t duration_ns, std::int64_t end_ns) {
    if (!synth_) {
        waiting_.push_back(Waiting{pitch_hz, duration_ns, end_ns});
        return;
    }
    synth_->push(pitch_hz, duration_ns);
    quiet_since_.reset();
    quiet_samples_ = 0;
}

void SpeakerState::device_opened(int sample_rate, std::int64_t ready_ns) {
    synth_.emplace(sample_rate, amplitude_);
    // At 48000 Hz, 25 ms gives 1200 samples.
    trail_samples_ = kTrailNs * sample_rate / 1'000'000'000;
    // While paused the program's time stands still: staleness counts up to the pause.
    const std::int64_t ready = paused_ ? std::min(ready_ns, paused_at_) : ready_ns;
    for (const Waiting& tone : waiting_) {
        if (tone.end_ns < ready - kStaleNs) continue;
        synth_->push(tone.pitch_hz, tone.duration_ns);
    }
    waiting_.clear();
    quiet_since_.reset();
    quiet_samples_ = 0;
    if (synth_->pending() == 0) {
        // Nothing left to play: idle from now on, and nothing to wait for.
        quiet_since_ = ready_ns;
        // Credits the full trail, so drained() holds at once and no silence need be rendered
        // first.
        quiet_samples_ = trail_samples_;
    }
}

void SpeakerState::device_closed() {
    synth_.reset();
    quiet_since_.reset();
    quiet_samples_ = 0;
}

void SpeakerState::render(std::int16_t* out, std::size_t count, std::int64_t now_ns) {
    if (!synth_) {
        std::fill(out, out + count, std::int16_t{0});
        return;
    }
    synth_->render(out, count);
    if (synth_->pending() != 0) return;
    // Only the first dry block sets the time; later ones add samples without putting off the idle
    // close.
    if (!quiet_since_) {
        quiet_since_ = now_ns;
        quiet_samples_ = 0;
    }
    quiet_samples_ += static_cast<std::int64_t>(synth_->silent_tail());
}

std::optional<std::int64_t> SpeakerState::idle_close_at() const {
    if (!synth_ || !quiet_since_) return std::nullopt;
    return *quiet_since_ + kIdleCloseNs;
}

bool SpeakerState::drained() const {
    // Tones still waiting for a device count as not drained, so shutdown() gives the device time
    // to open.
    if (!synth_) return waiting_.empty();
    return quiet_since_.has_value() && quiet_samples_ >= trail_samples_;
}

void SpeakerState::pause(std::int64_t now_ns) {
    if (paused_) return;
    paused_ = true;
    paused_at_ = now_ns;
}

void SpeakerState::resume(std::int64_t now_ns) {
    if (!paused_) return;
    paused_ = false;
    const std::int64_t held = now_ns - paused_at_;
    // Shifting by the pause keeps a tone's age: after a 3 s pause, an end at 10 s becomes 13 s.
    for (Waiting& tone : waiting_) tone.end_ns += held;
    if (quiet_since_) *quiet_since_ += held;
}

}  // namespace zwerpel::speaker
