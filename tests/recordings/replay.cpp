// Plays a recording's inputs through the whole program under the headless
// platform and keeps what it showed, sounded and wrote.
#include <cstdio>
#include <filesystem>

#include "frontend/entry.hpp"
#include "game/turns.hpp"
#include "highscores/highscore_file.hpp"
#include "support/fixture.hpp"
#include "support/recording.hpp"
#include "support/work_dir.hpp"

namespace zwerpel::testing {
namespace {

// One FNV-1a step for each of the eight bytes of value, lowest first, taken out by shifts so the
// machine's byte order has no effect. Zero bytes count too, so the order and number of calls shape
// the result.
std::uint64_t mix(std::uint64_t hash, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) hash = (hash ^ ((value >> (8 * i)) & 0xff)) * 0x100000001b3ull;
    return hash;
}

// Hashes the cells row by row, then position and cursor, then only the tones from first_tone on. A
// change in this order or in the packing changes the digest of the same frame.
std::uint32_t frame_digest(const ScreenModel& screen, const std::vector<Tone>& tones, std::size_t first_tone) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const auto& row : screen.cells)
        for (const Cell& cell : row)
            hash = mix(hash, cell.code | cell.fg << 8 | cell.bg << 16 | std::uint64_t{cell.blink} << 24);
    hash = mix(mix(mix(hash, static_cast<std::uint64_t>(screen.row)), static_cast<std::uint64_t>(screen.column)),
               screen.cursor_visible);
    // The start time goes in here but not into tone_text, so a tone that merely shifts in time
    // alters the digest while its text stays the same.
    for (std::size_t i = first_tone; i < tones.size(); ++i) {
        const Tone& tone = tones[i];
        hash = mix(mix(mix(mix(hash, static_cast<std::uint64_t>(tone.start_ns)),
                           static_cast<std::uint64_t>(tone.duration_ns)),
                       static_cast<std::uint64_t>(tone.frequency)),
                   static_cast<std::uint64_t>(tone.units));
    }
    // Folds the upper half into the lower, so all 64 bits have a say in the 32 that are kept.
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

// Two new tones of 440 and 220 with 3 and 1 units give "~440/3~220/1"; no new tone gives an empty
// text.
std::string tone_text(const std::vector<Tone>& tones, std::size_t first_tone) {
    std::string out;
    for (std::size_t i = first_tone; i < tones.size(); ++i)
        out += "~" + std::to_string(tones[i].frequency) + "/" + std::to_string(tones[i].units);
    return out;
}

// Position and cursor count as well as cells, so a present that only moves the position still
// makes a frame.
bool same_screen(const ScreenModel& a, const ScreenModel& b) {
    return a.cells == b.cells && a.row == b.row && a.column == b.column && a.cursor_visible == b.cursor_visible;
}

// Watches the presents and keeps a frame for each one that shows or sounds
// something new.
class FrameRecorder {
public:
    FrameRecorder(std::int64_t start_tick, SessionResult& result, std::vector<ScreenModel>* screens)
        : start_tick_(start_tick), result_(result), screens_(screens) {}

    void on_present(const ScreenModel& screen) {
        const std::vector<Tone>& tones = headless::tones();
        // The very first present is kept whatever it shows, since last_ holds no presented screen
        // yet.
        if (!result_.frames.empty() && same_screen(screen, last_) && tones.size() == tones_seen_) return;
        // The last frame of a screen that gives way to another one is kept.
        if (!result_.frames.empty() && changed_cells(last_, screen) >= kScreenChange) keep_last();
        // Ticks are stored relative to the recording's start: tick 900012 with start 900000
        // becomes 12. The tone count moves on only after this line, as digest and text both need
        // the old one.
        result_.frames.push_back({tick_at(headless::now()) - start_tick_, frame_digest(screen, tones, tones_seen_),
                                  tone_text(tones, tones_seen_)});
        tones_seen_ = tones.size();
        last_ = screen;
        if (screens_ != nullptr) screens_->push_back(screen);
        // Frame 0 is thus a checkpoint, then every kCheckpointEvery-th frame. It has to follow the
        // update of last_, or the checkpoint would pair the new index with the old screen.
        if ((result_.frames.size() - 1) % kCheckpointEvery == 0) keep_last();
    }

    // The last frame is kept too.
    void finish() { keep_last(); }

private:
    static constexpr int kScreenChange = 1000;  // cells

    static int changed_cells(const ScreenModel& a, const ScreenModel& b) {
        int count = 0;
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) count += !(a.cells[row][column] == b.cells[row][column]);
        return count;
    }

    // Pairs the newest frame's index with last_, so on_present calls it for the outgoing screen
    // before adding the next frame. A frame that qualifies twice, say as a regular checkpoint and
    // as the final one, is stored once.
    void keep_last() {
        if (result_.frames.empty()) return;
        if (!result_.checkpoints.empty() && result_.checkpoints.back().frame == result_.frames.size() - 1) return;
        result_.checkpoints.push_back({result_.frames.size() - 1, last_});
    }

    std::int64_t start_tick_;
    SessionResult& result_;
    std::vector<ScreenModel>* screens_;
    ScreenModel last_;
    // An index into headless::tones(), valid only while that list grows; play_recording resets the
    // platform before it makes the recorder.
    std::size_t tones_seen_ = 0;
};

// One key, or a text typed as one key per character ("\x00..." is one key
// without a character code).
void press_keys(const KeyString& keys, std::int64_t at_ns) {
    if (keys.size() == 2 && keys[0] == '\0')
        headless::press(keys, at_ns);
    else
        headless::type(keys, at_ns);
}

void script_keys(const Recording& recording) {
    for (const ScriptedKey& key : recording.keys)
        if (key.when != ScriptedKey::When::AfterGame)
            press_keys(key.key, tick_start_ns(recording.start_tick + key.tick));
}

// The keys written for after the game, once its last turn has ended.
void script_keys_after_game(const Recording& recording) {
    // These ticks count from the game's end, not the recording's start: tick 3 after an end at
    // 900500 is pressed at 900503.
    const std::int64_t end = tick_at(headless::now());
    for (const ScriptedKey& key : recording.keys)
        if (key.when == ScriptedKey::When::AfterGame) press_keys(key.key, tick_start_ns(end + key.tick));
}

}  // namespace

SessionResult play_recording(const Recording& recording, std::vector<ScreenModel>* all_screens,
                             const std::function<void(GameMoment, TurnEnd)>& also,
                             const std::function<void(const ScreenModel&)>& also_present) {
    // Comes first so that the score file is written, read and looked up in the temporary
    // directory, which lasts until the result is filled.
    ScopedWorkDir dir;
    headless::reset(tick_start_ns(recording.start_tick));
    if (recording.table) write_file(kHighScoreFileName, *recording.table);
    SessionResult result;
    FrameRecorder recorder(recording.start_tick, result, all_screens);
    headless::on_present([&](const ScreenModel& screen) {
        recorder.on_present(screen);
        if (also_present) also_present(screen);
    });
    bool game_ended = false;
    observe_game([&](GameMoment moment, TurnEnd next) {
        // Runs ahead of the filter below, so the caller sees every moment; steer_game relies on
        // this to press keys while the game is running.
        if (also) also(moment, next);
        if (moment != GameMoment::TurnEnded) return;
        if (next == TurnEnd::NewBoard) ++result.bonus_boards;
        // Only the first game's end scripts the later keys; a second game in the same session
        // would otherwise press them again.
        if ((next == TurnEnd::GameOver || next == TurnEnd::Quit) && !game_ended) {
            game_ended = true;
            script_keys_after_game(recording);
        }
    });
    script_keys(recording);
    result.end = "returned";
    try {
        run_program();
    } catch (const headless::ProgramEnded& ended) {
        result.end = "status " + std::to_string(ended.status);
    } catch (const headless::OutOfKeys&) {
        result.end = "out of keys";
    }
    if (const int left = headless::keys_pending(); left != 0) result.end += ", " + std::to_string(left) + " keys left";
    // Both hooks refer to locals of this function, so they are taken off before it returns.
    headless::on_present(nullptr);
    observe_game(nullptr);
    recorder.finish();
    result.end_tick = tick_at(headless::now()) - recording.start_tick;
    if (std::filesystem::exists(kHighScoreFileName)) result.file = read_file(kHighScoreFileName);
    return result;
}

}  // namespace zwerpel::testing
