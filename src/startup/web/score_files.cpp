// The table's file calls in the browser: each open of ZWERPEL.HS holds the
// lock that every tab shares, over a fresh copy of the kept folder, until the
// file is closed again. The save's two steps (read the table as it is now,
// enter this game's scores, write) then run as they run on a disk that
// several programs share, and no tab overwrites a score another one saved.
#include <fcntl.h>

#include <cerrno>
#include <map>

#include "highscores/highscore_file.hpp"
#include "platform/web/scores_lock.hpp"
#include "startup/web/scores.hpp"

namespace zwerpel::startup {

namespace {

// Another tab holds the lock only while it reads or writes the table: a
// wait longer than this means that tab is stuck, and the save gives up.
constexpr int kLockWaitMs = 2000;

struct Hold {
    int number = 0;
    bool written = false;  // something was written: the folder is kept at the close
};

std::map<int, Hold> HoldOf;  // by file descriptor

const HighScoreFileCalls& posix() {
    static const HighScoreFileCalls calls = posix_file_calls();
    return calls;
}

// Reading needs the shared lock; anything that may write, the exclusive one.
int open_held(const char* path, int flags, mode_t mode) {
    const int hold = web::hold_scores((flags & O_ACCMODE) != O_RDONLY, kLockWaitMs);
    if (hold == 0) {
        errno = EWOULDBLOCK;
        return -1;
    }
    const int fd = posix().open(path, flags, mode);
    if (fd < 0) {
        const int why = errno;
        web::release_scores(hold, false);
        errno = why;
        return -1;
    }
    HoldOf[fd] = Hold{hold, false};
    return fd;
}

void mark_written(int fd) {
    if (const auto it = HoldOf.find(fd); it != HoldOf.end()) it->second.written = true;
}

ssize_t pwrite_held(int fd, const void* buffer, std::size_t count, off_t offset) {
    mark_written(fd);
    return posix().pwrite(fd, buffer, count, offset);
}

int ftruncate_held(int fd, off_t length) {
    mark_written(fd);
    return posix().ftruncate(fd, length);
}

int close_held(int fd) {
    const int result = posix().close(fd);
    const int why = errno;
    const auto it = HoldOf.find(fd);
    if (it == HoldOf.end()) return result;
    const Hold hold = it->second;
    HoldOf.erase(it);
    const bool kept = web::release_scores(hold.number, hold.written);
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

}  // namespace

void use_shared_score_files() {
    HighScoreFileCalls calls = posix();
    calls.open = open_held;
    calls.pwrite = pwrite_held;
    calls.ftruncate = ftruncate_held;
    calls.close = close_held;
    FileCalls = calls;
}

}  // namespace zwerpel::startup
