#include "platform/speaker/speaker.hpp"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock/clock.hpp"
#include "platform/speaker/alsa_output.hpp"
#include "platform/speaker/speaker_state.hpp"

namespace zwerpel::speaker {

namespace {

constexpr int kWantedRate = 48000;
// About 43 ms a period at 48 kHz, two of them buffered (see AlsaOutput):
// every wake-up of the speaker's thread costs more than the samples it
// writes, and a click still sounds within the game step it belongs to.
constexpr std::size_t kPeriodSamples = 2048;
constexpr std::int16_t kAmplitude = 6000;  // a square wave is loud; keep it well below full scale
// How long the end of the program waits for the last tone to reach the device.
constexpr std::int64_t kDrainLimitNs = 500'000'000;
// How long it then waits for the speaker's thread to close the device (a
// healthy one takes at most a buffer's length). A thread that is still in
// the sound library after that is left behind: a stalled device never holds
// the end of the program.
constexpr std::int64_t kCloseLimitNs = 200'000'000;
// A call into the sound library that has not returned after this long is
// taken for a stalled device at the end, which then waits no longer for it:
// a healthy write waits about a period for room, an open well under this.
constexpr std::int64_t kStalledNs = 250'000'000;
// After a device that worked fails to open again, tones are dropped this
// long before the next try, so a lost device does not cost an attempt per tone.
constexpr std::int64_t kRetryNs = 5'000'000'000;

struct Speaker {
    std::mutex mutex;                  // guards everything below but `output`
    std::condition_variable wake;      // the speaker's thread waits on it with `mutex`
    SpeakerState state{kAmplitude};
    std::thread player;
    bool started = false;              // the thread runs
    bool unavailable = false;          // no library or no device: silent for the rest of the run
    bool ever_opened = false;
    std::int64_t retry_after = 0;      // monotonic; 0: no wait
    bool finishing = false;            // the program ends: no more idle closing
    bool stopping = false;             // the thread closes the device and ends
    bool ended = false;                // the thread has closed everything and returns

    AlsaOutput output;                 // the speaker's thread's alone
    // Monotonic time at which the speaker's thread went into the sound
    // library (open, write, close); 0 while it is outside.
    std::atomic<std::int64_t> in_library_since{0};
};

// Marks the speaker's thread as inside the sound library for its lifetime.
class InLibrary {
public:
    explicit InLibrary(Speaker& s) : s_(s) { s_.in_library_since.store(clock::monotonic_ns()); }
    ~InLibrary() { s_.in_library_since.store(0); }
    InLibrary(const InLibrary&) = delete;
    InLibrary& operator=(const InLibrary&) = delete;

private:
    Speaker& s_;
};

// The speaker's thread has been inside one call of the sound library for
// longer than any healthy device takes.
bool stalled(const Speaker& s) {
    const std::int64_t since = s.in_library_since.load();
    return since != 0 && clock::monotonic_ns() - since > kStalledNs;
}

// Never destroyed: the thread may still be running when the process leaves
// by a path other than shutdown().
Speaker& the_speaker() {
    static Speaker* const speaker = new Speaker;
    return *speaker;
}

// Opens the device for the waiting tones and hands them over. Called
// without the lock.
void open_device(Speaker& s) {
    bool opened = false;
    {
        const InLibrary inside(s);
        opened = s.output.open(kWantedRate, kPeriodSamples);
    }
    std::lock_guard lock(s.mutex);
    if (!opened) {
        s.state.drop_waiting();
        // A system that never opened a device will not get one; one that
        // did may have lost it for a while.
        if (s.ever_opened) s.retry_after = clock::monotonic_ns() + kRetryNs;
        else s.unavailable = true;
        return;
    }
    s.ever_opened = true;
    s.state.device_opened(s.output.rate(), clock::monotonic_ns());
}

// Closes the device; what is still in the synth is gone with it. Called
// without the lock. `lost`: it failed while playing, so it is not tried
// again at once.
void close_device(Speaker& s, bool let_finish, bool lost) {
    {
        const InLibrary inside(s);
        s.output.close(let_finish);
    }
    std::lock_guard lock(s.mutex);
    s.state.device_closed();
    if (lost) s.retry_after = clock::monotonic_ns() + kRetryNs;
}

// One period of the schedule (silence once it runs dry) to the device;
// waits there for room. Called with the lock held, and returns with it.
void play_period(Speaker& s, std::unique_lock<std::mutex>& lock, std::vector<std::int16_t>& samples) {
    samples.resize(s.output.period());
    s.state.render(samples.data(), samples.size(), clock::monotonic_ns());
    lock.unlock();
    bool written = false;
    {
        const InLibrary inside(s);
        written = s.output.write(samples.data(), samples.size());
    }
    if (!written) close_device(s, false, true);
    lock.lock();
}

// Nothing is left to play and some silence has followed the last tone:
// instead of feeding the device silence, the thread sleeps until the next
// tone and lets the stream run dry (the device plays silence once it has
// played what it holds), and closes the device once it has been idle for
// long enough. Called with the lock held, and returns with it.
void rest(Speaker& s, std::unique_lock<std::mutex>& lock) {
    s.output.restart_pacing();
    const auto idle_at = s.state.idle_close_at();
    if (s.finishing || !idle_at) {
        s.wake.wait(lock);
        return;
    }
    const std::int64_t now = clock::monotonic_ns();
    if (now < *idle_at) {
        s.wake.wait_for(lock, std::chrono::nanoseconds(*idle_at - now));
        return;
    }
    lock.unlock();
    close_device(s, false, false);
    lock.lock();
}

// The speaker's thread: opens the device whenever tones wait for one, feeds
// it while there is something to play, rests between tones, closes it once
// it has gone idle, and at the end closes everything. Without the library
// or a device it ends at once.
void run_player() {
    pthread_setname_np(pthread_self(), "zwerpel-speaker");
    Speaker& s = the_speaker();
    std::vector<std::int16_t> samples;
    std::unique_lock lock(s.mutex);
    while (!s.stopping && !s.unavailable) {
        if (s.state.wants_device()) {
            lock.unlock();
            open_device(s);
            lock.lock();
            continue;
        }
        if (!s.state.device_open() || s.state.paused()) {
            // The stream stops while paused; it starts again at the next write.
            s.output.restart_pacing();
            s.wake.wait(lock);
            continue;
        }
        if (s.state.drained()) {
            rest(s, lock);
            continue;
        }
        play_period(s, lock, samples);
    }
    lock.unlock();
    {
        const InLibrary inside(s);
        s.output.close(true);
    }
    lock.lock();
    s.ended = true;
}

// The speaker's thread and any that the sound libraries start from it leave
// the program's signals (Ctrl+C, Ctrl+Z, resizes) to the main thread;
// faults still reach the crash handler from any thread.
void start_player(Speaker& s) {
    sigset_t block;
    sigset_t saved;
    sigfillset(&block);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) sigdelset(&block, fault);
    pthread_sigmask(SIG_BLOCK, &block, &saved);
    s.player = std::thread(run_player);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace

void play(const Tone& tone, std::int64_t end_monotonic_ns) {
    Speaker& s = the_speaker();
    bool wake = false;
    {
        std::lock_guard lock(s.mutex);
        if (s.unavailable || s.stopping) return;
        if (!s.state.device_open() && s.retry_after != 0) {
            if (clock::monotonic_ns() < s.retry_after) return;
            s.retry_after = 0;
        }
        s.state.add(speaker_pitch(tone.frequency), tone.duration_ns, end_monotonic_ns);
        if (s.state.device_open()) {
            wake = true;  // the thread may be resting between tones
        } else if (s.state.wants_device()) {
            if (s.started) wake = true;
            else {
                s.started = true;
                start_player(s);
            }
        }
    }
    // Woken once the lock is free, so that the thread does not wake only to
    // wait for it.
    if (wake) s.wake.notify_one();
}

void set_paused(bool paused) {
    Speaker& s = the_speaker();
    {
        std::lock_guard lock(s.mutex);
        const std::int64_t now = clock::monotonic_ns();
        if (paused) s.state.pause(now);
        else s.state.resume(now);
    }
    s.wake.notify_one();
}

// Waits, a little at a time with the lock free, until `done` holds or the
// monotonic clock reaches `limit`; returns with the lock held.
// Registered once the speaker's thread is left inside the sound library,
// and so run first when the process calls exit(): the handlers and
// destructors registered before it (the program's, and the libraries' own)
// could take down what that thread is still using. Ends the process with
// the status exit() was given.
void end_at_once(int status, void*) {
    std::fflush(nullptr);
    std::_Exit(status);
}

template <typename Done>
void wait_a_while(std::unique_lock<std::mutex>& lock, std::int64_t limit, Done done) {
    while (!done() && clock::monotonic_ns() < limit) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        lock.lock();
    }
}

void shutdown() {
    Speaker& s = the_speaker();
    bool ended = false;
    {
        std::unique_lock lock(s.mutex);
        if (!s.started || s.stopping) return;
        // What end_program waited for by the schedule may still be on its
        // way to the device: the device may have opened late, the synth is
        // up to a buffer behind. A device that stalls (an open or a write
        // that does not return) gets no more than that wait, and none once
        // it is plain that it stalled.
        s.finishing = true;
        wait_a_while(lock, clock::monotonic_ns() + kDrainLimitNs,
                     [&] { return s.unavailable || s.ended || s.state.drained() || stalled(s); });
        s.stopping = true;
        lock.unlock();
        s.wake.notify_one();
        lock.lock();
        wait_a_while(lock, clock::monotonic_ns() + kCloseLimitNs, [&] { return s.ended || stalled(s); });
        ended = s.ended;
    }
    // A thread held in the sound library stays there until the process ends.
    if (ended) {
        s.player.join();
        return;
    }
    s.player.detach();
    on_exit(end_at_once, nullptr);
}

}  // namespace zwerpel::speaker
