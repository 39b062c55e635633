// The high-score table and its file, "ZWERPEL.HS".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "highscores/file_access.hpp"

namespace zwerpel {

struct HighScoreEntry {
    std::string name;  // code page 437, 15 characters as loaded
    std::int32_t score = 0;
    // Set on a score the end-of-game flow enters; never stored in the file.
    bool entered_this_game = false;
};

// Ranks 1 to 6 (index 0 is unused); rank 1 is the best.
using HighScoreRanks = std::array<HighScoreEntry, 7>;
extern HighScoreRanks HighScoreTable;

// The file, in the current directory: six records of 19 bytes, no header.
inline constexpr const char* kHighScoreFileName = "ZWERPEL.HS";
inline constexpr int kHighScoreRanks = 6;
inline constexpr int kNameBytes = 15;
inline constexpr int kRecordBytes = 19;
inline constexpr int kHighScoreFileBytes = kHighScoreRanks * kRecordBytes;  // 114

// Marks an entry that has its new score and still waits for its name.
inline constexpr std::string_view kPlaceholderName = "---------------";

// Reads the table from the file. FileErrorCode is 0 when the file is there
// (the table then holds its records), else the number of the failed open, or
// 75 when another program holds a lock on it for longer than kLockWaitNs.
void load_high_scores();

// A save in two steps, so that the caller can build on the table another
// game saved after this one loaded it:
//   HighScoreSave save = begin_high_score_save(now);
//   ... change HighScoreTable, starting from `now` ...
//   finish_high_score_save(save);
// Between the two steps the file is open and locked (an advisory flock)
// against other games' saves, and no other game can write it. A symbolic
// link in the file's place is refused as a write-protected disk unless
// link_refusal allows it.
struct HighScoreSave {
    int fd = -1;
    int open_errno = 0;   // why the open failed, when fd is -1
    bool ready = false;   // open, a plain file, locked and read: the write may go ahead
    std::array<unsigned char, kHighScoreFileBytes> old_bytes{};
    std::size_t old_size = 0;  // of the file's first 114 bytes, how many exist
};

// Clears LastError and opens the file for writing, creating it when missing
// (never truncating it). Anything but a plain file is refused with the
// number loading gives it. Then takes the lock and reads the table the file
// holds now into `now`; a lock another program holds for longer than
// kLockWaitNs refuses the save with 75. `ready` is false, with the reason in
// LastError, when any of that failed; `now` is then untouched.
HighScoreSave begin_high_score_save(HighScoreRanks& now);
// Writes HighScoreTable as the file's first 114 bytes in one write (bytes
// after them are kept), waits until the data is on the medium, and closes
// the file, which releases the lock. LastError is 0 afterwards, or the number
// of the last step that failed; after a failed write the old table is put
// back as far as the file accepts it, so the file holds the old table or the
// new one, never part of each. Without a ready save nothing is written: a
// file that is not open fails the write with 54 (70 on a read-only medium).
void finish_high_score_save(HighScoreSave& save);
// Both steps with no change between them: writes HighScoreTable as it is.
void save_high_scores();

// Back to the start-up state: empty names, scores 0, the real file calls.
void reset_highscore_state();

}  // namespace zwerpel
