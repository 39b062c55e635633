// Compares a replayed session with the stored one and says where it first
// differs: the clock tick, the tones, the cells.
#include <algorithm>
#include <cstdio>
#include <sstream>

#include "console/cp437.hpp"
#include "highscores/highscore_file.hpp"
#include "support/recording.hpp"

namespace zwerpel::testing {
namespace {

std::string describe(const Cell& cell) {
    char text[64];
    std::snprintf(text, sizeof text, "'%s' (code %d, colour %d on %d%s)", cp437_glyph_utf8(cell.code).c_str(),
                  cell.code, cell.fg, cell.bg, cell.blink ? ", blinking" : "");
    return text;
}

// The cells in which two screens differ, at most `limit` of them, one a line:
// "expected X, got Y", or with `changes` "X -> Y".
std::string cell_differences(const ScreenModel& expected, const ScreenModel& got, bool changes = false, int limit = 30) {
    std::ostringstream out;
    // Counting goes on after `limit` lines are printed, so the last line can give the true total:
    // 45 differing cells print 30 lines and then "... 45 cells in all".
    int count = 0;
    for (int row = 1; row <= kRows; ++row)
        for (int column = 1; column <= kColumns; ++column) {
            if (expected.at(row, column) == got.at(row, column)) continue;
            if (++count <= limit)
                out << "  row " << row << ", column " << column << ": " << (changes ? "" : "expected ")
                    << describe(expected.at(row, column)) << (changes ? " -> " : ", got ") << describe(got.at(row, column))
                    << "\n";
        }
    if (count > limit) out << "  ... " << count << " cells in all\n";
    // The cursor is compared apart from the cells and is not held to the limit. Two screens with
    // equal cells can therefore still give a non-empty result.
    if (expected.row != got.row || expected.column != got.column || expected.cursor_visible != got.cursor_visible)
        out << "  cursor: " << (changes ? "" : "expected ") << expected.row << "," << expected.column
            << (expected.cursor_visible ? " shown" : " hidden") << (changes ? " -> " : ", got ") << got.row << "," << got.column << (got.cursor_visible ? " shown" : " hidden") << "\n";
    return out.str();
}

// The screen this run showed at `tick`: its last frame at or before it.
const ScreenModel* screen_at(const SessionResult& got, const std::vector<ScreenModel>& screens, std::int64_t tick) {
    // screens[i] must be the screen of got.frames[i], and the frames must be in tick order, since
    // the search stops at the first later one. With frames at ticks 10, 20 and 30, tick 25 gives
    // screens[1] and tick 5 gives null.
    const ScreenModel* found = nullptr;
    for (std::size_t i = 0; i < got.frames.size() && i < screens.size() && got.frames[i].tick <= tick; ++i)
        found = &screens[i];
    return found;
}

// The cells of the first kept screen at or after frame `first` that differ.
std::string kept_screen_differences(const SessionResult& expected, const SessionResult& got,
                                    const std::vector<ScreenModel>& screens, std::size_t first) {
    for (const Checkpoint& kept : expected.checkpoints) {
        if (kept.frame < first) continue;
        // The two runs are matched by tick and not by frame number, because after the first
        // difference one run may have drawn more frames than the other.
        const std::int64_t tick = expected.frames[kept.frame].tick;
        const ScreenModel* mine = screen_at(got, screens, tick);
        // Null means this run had shown nothing by that tick, so there is no screen to compare.
        if (mine == nullptr) return "";
        const std::string cells = cell_differences(kept.screen, *mine);
        if (!cells.empty())
            return "the screen at tick " + std::to_string(tick) + " (a kept screen) differs in\n" + cells;
    }
    // An empty result also comes back when no kept screen from `first` on differs. The caller
    // appends it as it is.
    return "";
}

std::string frame_text(const RecordedFrame& frame) {
    // The longest tick, 20 characters, with the labels and eight hex digits makes 41 characters,
    // so 48 bytes hold the text and its end.
    char text[48];
    std::snprintf(text, sizeof text, "tick %lld digest %08x", static_cast<long long>(frame.tick), frame.digest);
    return text + (frame.tones.empty() ? "" : " tones " + frame.tones);
}

std::string frame_difference(const SessionResult& expected, const SessionResult& got,
                             const std::vector<ScreenModel>& screens) {
    // Both lists are walked in step, so after the loop `i` is the first frame whose tick or digest
    // differs, or the length of the shorter list.
    const std::size_t n = std::min(expected.frames.size(), got.frames.size());
    std::size_t i = 0;
    while (i < n && expected.frames[i].tick == got.frames[i].tick && expected.frames[i].digest == got.frames[i].digest)
        ++i;
    // Both lists ending at `i` means they agreed all the way. If just one has ended, the longer
    // run's next frame is the difference.
    if (i == expected.frames.size() && i == got.frames.size()) return "";
    // The earlier of the two ticks is where the runs part: a frame expected at 120 that came at
    // 118 is reported at 118. When one list has ended, the tick comes from the other.
    const std::int64_t tick = i < n ? std::min(expected.frames[i].tick, got.frames[i].tick)
                              : i < expected.frames.size() ? expected.frames[i].tick : got.frames[i].tick;
    std::ostringstream out;
    out << "first difference at tick " << tick << " (frame " << i << "): expected "
        << (i < expected.frames.size() ? frame_text(expected.frames[i]) : "no more frames") << "; got "
        << (i < got.frames.size() ? frame_text(got.frames[i]) : "no more frames") << "\n";
    // The recording holds whole screens for some frames only, so the change is shown from this
    // run's own screens. Frame i - 1 is the last one on which both runs agree, hence the need for
    // i > 0.
    if (i > 0 && i < got.frames.size() && i < screens.size())
        if (const std::string changed = cell_differences(screens[i - 1], screens[i], true); !changed.empty())
            out << "cells this run changed at that frame, from the frame both showed before it:\n" << changed;
    // Kept screens before frame `i` are passed over, as the frames up to there have already
    // matched.
    out << kept_screen_differences(expected, got, screens, i);
    return out.str();
}

std::string file_difference(const std::optional<std::string>& expected, const std::optional<std::string>& got) {
    if (expected == got) return "";
    // From here on both files must exist, because the code below dereferences both.
    if (!expected || !got) return std::string("ZWERPEL.HS: expected ") + (expected ? "a file" : "none") + ", got " +
                                  (got ? "a file" : "none") + "\n";
    // The scan stops at the end of the shorter file, so when one file is the beginning of the
    // other, the reported byte is the shorter one's length.
    std::size_t at = 0;
    while (at < expected->size() && at < got->size() && (*expected)[at] == (*got)[at]) ++at;
    // Bytes count from 0 but records from 1: a difference anywhere in the first kRecordBytes bytes
    // is in record 1.
    return "ZWERPEL.HS differs from byte " + std::to_string(at) + " (record " + std::to_string(at / kRecordBytes + 1) +
           "): expected " + std::to_string(expected->size()) + " bytes, got " + std::to_string(got->size()) + "\n";
}

}  // namespace

std::string compare_sessions(const SessionResult& expected, const SessionResult& got,
                             const std::vector<ScreenModel>& screens) {
    // Each part adds text only when it finds a difference, so an empty report means that none of
    // them did.
    std::string report = frame_difference(expected, got, screens);
    if (expected.end != got.end || expected.end_tick != got.end_tick)
        report += "end: expected " + expected.end + " at tick " + std::to_string(expected.end_tick) + ", got " + got.end +
                  " at tick " + std::to_string(got.end_tick) + "\n";
    if (expected.bonus_boards != got.bonus_boards)
        report += "boards cleared: expected " + std::to_string(expected.bonus_boards) + ", got " +
                  std::to_string(got.bonus_boards) + "\n";
    return report + file_difference(expected.file, got.file);
}

}  // namespace zwerpel::testing
