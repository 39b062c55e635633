// How the high-score code reaches the file system: the calls it makes (which
// tests can replace), the error numbers their failures become, the lock that
// keeps two games' saves apart, and which symbolic links it follows.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace zwerpel {

// The error number a failed file call leaves in LastError, by its errno.
std::int16_t file_error_number(int error_code);

// The file calls the table goes through. Tests put in their own to make a
// call fail with an errno no test can cause on a real file system (a
// read-only medium, an I/O error, a full disk, a lock held elsewhere, a link
// owned by another user); each returns what the POSIX call of the same name
// returns and sets errno on failure.
struct HighScoreFileCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*fstat)(int fd, struct stat* info);
    ssize_t (*pread)(int fd, void* buffer, std::size_t count, off_t offset);
    ssize_t (*pwrite)(int fd, const void* buffer, std::size_t count, off_t offset);
    int (*flock)(int fd, int operation);
    int (*fsync)(int fd);
    int (*ftruncate)(int fd, off_t length);
    int (*close)(int fd);
    int (*lstat)(const char* path, struct stat* info);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
};

// The calls in use; the POSIX ones until a test replaces them, and again after
// reset_highscore_state.
extern HighScoreFileCalls FileCalls;
HighScoreFileCalls posix_file_calls();

// How long a load or save waits for a lock that another program holds on the
// file before it gives up, and how long it sleeps between two tries.
inline constexpr std::int64_t kLockWaitNs = 1'500'000'000;
inline constexpr std::int64_t kLockRetryNs = 20'000'000;

// Takes the advisory lock `operation` (LOCK_SH or LOCK_EX) on `fd`. While
// another open holds a lock that excludes it, tries again every kLockRetryNs
// of the platform's clock (these sleeps end the program on an ending signal,
// as every wait of the program does) and gives up after kLockWaitNs.
// Returns 0 with the lock held, or 0 without it when the file system keeps no
// locks at all (the file is then used unlocked, as it was before locks were
// used); otherwise the errno of the refusal, EWOULDBLOCK when the time ran out.
int take_lock(int fd, int operation);

// Whether the name `path` in the current folder may be opened. A plain name
// may; a symbolic link only when its owner is the player or the owner of the
// folder, or when nobody but the folder's owner can write in the folder
// (so no one else can have put the link there). Anything else could make the
// player's save rewrite a file of the player's that someone else chose.
// Returns 0, or the errno that refuses the open (EROFS: shown as a
// write-protected disk; the target is never opened). `allowed_link` tells
// whether `path` is a link that may be followed; otherwise the open must not
// follow one (O_NOFOLLOW), so a link put there after this check is refused.
int link_refusal(const char* path, bool& allowed_link);

}  // namespace zwerpel
