// The high-score table and its file, "ZWERPEL.HS".
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zwerpel {

struct HighScoreEntry {
    std::string name;  // code page 437, 15 characters as loaded
    std::int32_t score = 0;
};

// Ranks 1 to 6 (index 0 is unused); rank 1 is the best.
extern std::array<HighScoreEntry, 7> HighScoreTable;

// The file, in the current directory: six records of 19 bytes, no header.
inline constexpr const char* kHighScoreFileName = "ZWERPEL.HS";
inline constexpr int kHighScoreRanks = 6;
inline constexpr int kNameBytes = 15;
inline constexpr int kRecordBytes = 19;
inline constexpr int kHighScoreFileBytes = kHighScoreRanks * kRecordBytes;  // 114

// Marks an entry that has its new score and still waits for its name.
inline constexpr std::string_view kPlaceholderName = "---------------";

// Reads the table from the file. FileErrorCode is 0 when the file is there
// (the table then holds its records), else the number of the failed open.
void load_high_scores();
// Writes all six entries in place. LastError is 0 afterwards, or the number of
// the last step that failed. The file is not truncated.
void save_high_scores();

// Back to the start-up state: empty names, scores 0, the real file calls.
void reset_highscore_state();

// The error number a failed file call leaves in LastError, by its errno.
std::int16_t file_error_number(int error_code);

// The file calls the table goes through. Tests put in their own to make a
// call fail with an errno no test can cause on a real file system (a
// read-only medium, an I/O error, a full disk); each returns what the POSIX
// call of the same name returns and sets errno on failure.
struct HighScoreFileCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*fstat)(int fd, struct stat* info);
    ssize_t (*pread)(int fd, void* buffer, std::size_t count, off_t offset);
    ssize_t (*pwrite)(int fd, const void* buffer, std::size_t count, off_t offset);
    int (*close)(int fd);
};

// The calls in use; the POSIX ones until a test replaces them, and again after
// reset_highscore_state.
extern HighScoreFileCalls FileCalls;
HighScoreFileCalls posix_file_calls();

}  // namespace zwerpel
