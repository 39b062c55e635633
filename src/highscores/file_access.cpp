#include "highscores/file_access.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "console/errors.hpp"
#include "console/platform.hpp"

namespace zwerpel {

HighScoreFileCalls posix_file_calls() {
    return HighScoreFileCalls{
        [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
        [](int fd, struct stat* info) { return ::fstat(fd, info); },
        [](int fd, void* buffer, std::size_t count, off_t offset) { return ::pread(fd, buffer, count, offset); },
        [](int fd, const void* buffer, std::size_t count, off_t offset) {
            return ::pwrite(fd, buffer, count, offset);
        },
        [](int fd, int operation) { return ::flock(fd, operation); },
        [](int fd) { return ::fsync(fd); },
        [](int fd, off_t length) { return ::ftruncate(fd, length); },
        [](int fd) { return ::close(fd); },
        [](const char* path, struct stat* info) { return ::lstat(path, info); },
        [](const char* from, const char* to) { return ::rename(from, to); },
        [](const char* path) { return ::unlink(path); },
    };
}

HighScoreFileCalls FileCalls = posix_file_calls();

std::int16_t file_error_number(int error_code) {
    switch (error_code) {
        case ENOENT:
            return error::FileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return error::PathNotFound;
        case EROFS:
            return error::WriteProtected;
        case EACCES:
        case EPERM:
        case EISDIR:  // a directory where the file should be: no access to it as a file
        case ETXTBSY:
        case EWOULDBLOCK:  // locked by another program for longer than a game waits
            return error::PermissionDenied;
        case EMFILE:
        case ENFILE:
            return error::TooManyFiles;
        case EIO:
        case EMEDIUMTYPE:
            return error::MediaError;
        case ENOMEDIUM:
            return error::DiskNotReady;
        case EBADF:
            return error::BadFileNumber;
        default:
            // A full disk, a file too large for the limit and everything
            // unforeseen: a general device failure, which the file-error box
            // shows as a disk error.
            return error::DeviceFault;
    }
}

namespace {

// The answers of a file system (or a network mount) that keeps no locks.
bool keeps_no_locks(int error_code) {
    return error_code == ENOLCK || error_code == EOPNOTSUPP || error_code == ENOTSUP || error_code == ENOSYS ||
           error_code == EINVAL;
}

// The folder part of `path`: "." for a plain name.
std::string folder_of(const char* path) {
    const std::string name(path);
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

// 0 when the link `link` at `path` may be followed, else EROFS.
int link_owner_refusal(const char* path, const struct stat& link) {
    if (link.st_uid == geteuid()) return 0;
    struct stat folder {};
    if (FileCalls.lstat(folder_of(path).c_str(), &folder) != 0) return EROFS;
    if (link.st_uid == folder.st_uid) return 0;
    const bool others_can_write = (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return others_can_write ? EROFS : 0;
}

}  // namespace

int take_lock(int fd, int operation) {
    const std::int64_t give_up = platform::now_ns() + kLockWaitNs;
    for (;;) {
        if (FileCalls.flock(fd, operation | LOCK_NB) == 0) return 0;
        const int error_code = errno;
        if (error_code == EINTR) continue;
        if (keeps_no_locks(error_code)) return 0;
        if (error_code != EWOULDBLOCK) return error_code;
        const std::int64_t now = platform::now_ns();
        if (now >= give_up) return EWOULDBLOCK;
        platform::sleep_until(std::min(give_up, now + kLockRetryNs));
    }
}

int link_refusal(const char* path, bool& allowed_link) {
    allowed_link = false;
    struct stat link {};
    if (FileCalls.lstat(path, &link) != 0 || !S_ISLNK(link.st_mode)) return 0;  // the open says what is wrong
    const int refusal = link_owner_refusal(path, link);
    allowed_link = refusal == 0;
    return refusal;
}

}  // namespace zwerpel
