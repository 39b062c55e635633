// The table's file calls in the browser: each open of ZWERPEL.HS holds the
// lock that every tab shares, over a fresh copy of the kept folder, until the
// file is closed again. The save's two steps (read the table as it is now,
// enter this game's scores, write) then run as they run on a disk that
// several programs share, and no tab overwrites a score another one saved.
// The folder is read in, and seeded on a first visit, only at the table's
// first open (choice 3 or a game's end), so the title never waits for
// IndexedDB or for another tab's lock.
#include <fcntl.h>

#include <cerrno>
#include <optional>
#include <set>
#include <string>

#include "highscores/highscore_file.hpp"
#include "platform/web/scores_lock.hpp"
#include "startup/web/scores.hpp"

namespace zwerpel::startup {

namespace {

// Another tab holds the lock only while it reads or writes the table: a
// wait longer than this means that tab is stuck, and the save gives up.
constexpr int kLockWaitMs = 2000;

// The lock this tab holds, with what was done under it. Files opened while
// it is held share it (the table and a file beside it, or the table opened
// twice): a second request of this tab would wait for the first.
struct Hold {
    int number = 0;
    bool exclusive = false;
    int opens = 0;         // files open under it
    bool written = false;  // something was written: the folder is kept at the last close
};

std::optional<Hold> Held;
std::set<int> HeldFiles;  // descriptors opened under it
std::string ShippedTable;
// Whether this tab has looked at the kept folder's first filling yet.
bool SeedingLookedAt = false;

const HighScoreFileCalls& posix() {
    static const HighScoreFileCalls calls = posix_file_calls();
    return calls;
}

// Keeps the folder when anything was written under the hold, and lets it go.
bool let_go() {
    const bool kept = web::release_scores(Held->number, Held->written);
    Held.reset();
    return kept;
}

// Reading needs the shared lock; anything that may write, the exclusive one,
// and so does the first open of a visit, which may seed the folder (under
// the lock, so that two tabs of a first visit seed it once and never over a
// table another tab has saved meanwhile).
int open_held(const char* path, int flags, mode_t mode) {
    const bool writes = (flags & O_ACCMODE) != O_RDONLY;
    if (Held && writes && !Held->exclusive) {
        errno = EWOULDBLOCK;  // a shared hold cannot become an exclusive one
        return -1;
    }
    if (!Held) {
        const bool exclusive = writes || !SeedingLookedAt;
        const int number = web::hold_scores(exclusive, kLockWaitMs);
        if (number == 0) {
            errno = EWOULDBLOCK;
            return -1;
        }
        Held = Hold{number, exclusive, 0, false};
        if (!SeedingLookedAt) {
            Held->written = seed_scores_dir(".", ShippedTable);
            SeedingLookedAt = true;
        }
    }
    const int fd = posix().open(path, flags, mode);
    if (fd < 0) {
        const int why = errno;
        if (Held->opens == 0) let_go();
        errno = why;
        return -1;
    }
    ++Held->opens;
    HeldFiles.insert(fd);
    return fd;
}

void mark_written(int fd) {
    if (Held && HeldFiles.contains(fd)) Held->written = true;
}

ssize_t pwrite_held(int fd, const void* buffer, std::size_t count, off_t offset) {
    mark_written(fd);
    return posix().pwrite(fd, buffer, count, offset);
}

int ftruncate_held(int fd, off_t length) {
    mark_written(fd);
    return posix().ftruncate(fd, length);
}

// A file renamed or removed while the lock is held changes the folder too.
int rename_held(const char* from, const char* to) {
    if (Held) Held->written = true;
    return posix().rename(from, to);
}

int unlink_held(const char* path) {
    if (Held) Held->written = true;
    return posix().unlink(path);
}

int close_held(int fd) {
    const int result = posix().close(fd);
    const int why = errno;
    if (!Held || HeldFiles.erase(fd) == 0) return result;
    const bool kept = --Held->opens > 0 || let_go();
    if (result != 0) {
        errno = why;
        return result;
    }
    if (!kept) {
        errno = EIO;
        return -1;
    }
    return 0;
}

// Without IndexedDB the folder lives in memory: the shipped table can be
// read, and an open that could write is refused as a disk fault, so a save
// says so instead of seeming to keep a score that is gone at the next visit.
int open_unkept(const char* path, int flags, mode_t mode) {
    if ((flags & O_ACCMODE) != O_RDONLY) {
        errno = EIO;
        return -1;
    }
    return posix().open(path, flags, mode);
}

}  // namespace

void use_shared_score_files(const std::string& shipped) {
    HighScoreFileCalls calls = posix();
    if (!web::scores_kept()) {
        seed_scores_dir(".", shipped);
        calls.open = open_unkept;
        FileCalls = calls;
        return;
    }
    ShippedTable = shipped;
    calls.open = open_held;
    calls.pwrite = pwrite_held;
    calls.ftruncate = ftruncate_held;
    calls.close = close_held;
    calls.rename = rename_held;
    calls.unlink = unlink_held;
    FileCalls = calls;
}

}  // namespace zwerpel::startup
