#include "platform/speaker/tone_synth.hpp"

#include "console/exact_scale.hpp"

namespace zwerpel::speaker {

ToneSynth::ToneSynth(int sample_rate, std::int16_t amplitude) : sample_rate_(sample_rate), amplitude_(amplitude) {}

void ToneSynth::push(double pitch_hz, std::int64_t duration_ns) { queue_.push_back(Pending{pitch_hz, duration_ns}); }

void ToneSynth::clear() {
    queue_.clear();
    playing_ = false;
    remaining_ = 0;
}

// Takes the next tone off the queue. Its end is placed on the sample nearest
// to the run's total length, so every tone starts exactly where the previous
// one ends.
bool ToneSynth::start_next() {
    while (!queue_.empty()) {
        const Pending tone = queue_.front();
        queue_.pop_front();
        run_ns_ += tone.duration_ns;
        // Any int rate fits: (10^9 - 1) * (2^31 - 1) + 5 * 10^8 < 2^63.
        const std::int64_t end_sample = scale_exact(run_ns_, sample_rate_, 500'000'000, 1'000'000'000);
        remaining_ = end_sample - run_samples_;
        if (remaining_ <= 0) continue;  // shorter than a sample: nothing to hear
        step_ = tone.pitch_hz / sample_rate_;
        playing_ = true;
        return true;
    }
    playing_ = false;
    return false;
}

void ToneSynth::render(std::int16_t* out, std::size_t count) {
    silent_tail_ = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!playing_ || remaining_ == 0) {
            if (!start_next()) {
                // Silence ends the run: the next tone starts a new count and a new cycle.
                run_ns_ = run_samples_ = 0;
                phase_ = 0;
                out[i] = 0;
                ++silent_tail_;
                continue;
            }
        }
        silent_tail_ = 0;
        out[i] = phase_ < 0.5 ? amplitude_ : static_cast<std::int16_t>(-amplitude_);
        phase_ += step_;
        if (phase_ >= 1.0) phase_ -= 1.0;
        --remaining_;
        ++run_samples_;
    }
}

}  // namespace zwerpel::speaker
