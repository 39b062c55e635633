// The speaker's sound: the tone schedule rendered as square-wave samples.
//
// Tones are played first in, first out and back to back: each starts on the
// sample after the previous one ends, and the lengths are counted from the
// start of the run of tones, so rounding to whole samples never adds up to a
// drift or a gap. When the queue runs dry the output is silence. No device is
// involved, so the tests render schedules offline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace zwerpel::speaker {

class ToneSynth {
public:
    ToneSynth(int sample_rate, std::int16_t amplitude);

    // Queues a tone of `pitch_hz` (the pitch it really sounds at) lasting `duration_ns`.
    void push(double pitch_hz, std::int64_t duration_ns);

    // Fills `out` with the next `count` samples.
    void render(std::int16_t* out, std::size_t count);

    // Tones not yet finished, the sounding one included.
    std::size_t pending() const { return queue_.size() + (playing_ ? 1 : 0); }

    // The samples of silence at the end of the last render: all of them when
    // nothing sounded, none when a tone sounded to its last sample.
    std::size_t silent_tail() const { return silent_tail_; }

    // Drops every queued tone and the sounding one.
    void clear();

    int sample_rate() const { return sample_rate_; }

private:
    struct Pending {
        double pitch_hz;
        std::int64_t duration_ns;
    };

    bool start_next();

    int sample_rate_;
    std::int16_t amplitude_;
    std::deque<Pending> queue_;
    bool playing_ = false;
    double step_ = 0;              // phase advance per sample, in cycles
    double phase_ = 0;             // 0 <= phase < 1; the first half of a cycle is high
    std::int64_t remaining_ = 0;   // samples left of the sounding tone
    std::int64_t run_ns_ = 0;      // length of the run of back-to-back tones so far
    std::int64_t run_samples_ = 0; // samples rendered in this run
    std::size_t silent_tail_ = 0;  // see silent_tail()
};

}  // namespace zwerpel::speaker
