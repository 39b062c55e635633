// Replaces the high-score file calls with ones that fail on request, for the
// failures no test can cause on a real file system: a read-only medium, an
// I/O error, a full disk.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "highscores/highscore_file.hpp"

namespace zwerpel::testing {

struct FileFaults {
    int open_read_only = 0;        // errno for opens without write access
    int open_read_write = 0;       // errno for opens with write access
    int read_rank = 0;             // the record whose read fails ...
    int read_errno = 0;            // ... with this errno
    int write_rank = 0;            // the record whose write fails ...
    int write_errno = 0;           // ... with this errno
    int close_errno = 0;           // errno for every close (the file is closed all the same)
    std::size_t write_chunk = 0;   // >0: every write puts at most this many bytes
    bool interrupt_calls = false;    // every call is interrupted once (EINTR) first
    bool check_permissions = false;  // refuse what the mode bits refuse, also for root
    int writes = 0;                // successful write calls
    bool interrupted_last = false;
};

inline FileFaults Faults;

namespace fault_detail {

// Every other call is interrupted, so each call succeeds on its retry.
inline bool interrupted() {
    if (!Faults.interrupt_calls) return false;
    Faults.interrupted_last = !Faults.interrupted_last;
    if (Faults.interrupted_last) errno = EINTR;
    return Faults.interrupted_last;
}

inline int rank_at(off_t offset) { return static_cast<int>(offset / kRecordBytes) + 1; }

// The kernel lets root open any file; this makes the mode bits count, so a
// file marked read-only is refused as it is for everyone else.
inline bool refused_by_mode(const char* path, int flags) {
    struct stat info {};
    if (!Faults.check_permissions || ::stat(path, &info) != 0 || S_ISDIR(info.st_mode)) return false;
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    return writing ? (info.st_mode & S_IWUSR) == 0 : (info.st_mode & S_IRUSR) == 0;
}

}  // namespace fault_detail

// Installs the failing calls with a clean set of faults and returns it. The
// next reset_highscore_state puts the real calls back.
inline FileFaults& install_file_faults() {
    Faults = FileFaults{};
    FileCalls.open = [](const char* path, int flags, mode_t mode) -> int {
        if (fault_detail::interrupted()) return -1;
        const int forced = (flags & O_ACCMODE) == O_RDONLY ? Faults.open_read_only : Faults.open_read_write;
        if (forced != 0) {
            errno = forced;
            return -1;
        }
        if (fault_detail::refused_by_mode(path, flags)) {
            errno = EACCES;
            return -1;
        }
        return ::open(path, flags, mode);
    };
    FileCalls.pread = [](int fd, void* buffer, std::size_t count, off_t offset) -> ssize_t {
        if (fault_detail::interrupted()) return -1;
        if (Faults.read_rank != 0 && fault_detail::rank_at(offset) == Faults.read_rank) {
            errno = Faults.read_errno;
            return -1;
        }
        return ::pread(fd, buffer, count, offset);
    };
    FileCalls.pwrite = [](int fd, const void* buffer, std::size_t count, off_t offset) -> ssize_t {
        if (fault_detail::interrupted()) return -1;
        if (Faults.write_rank != 0 && fault_detail::rank_at(offset) == Faults.write_rank) {
            errno = Faults.write_errno;
            return -1;
        }
        if (Faults.write_chunk != 0 && count > Faults.write_chunk) count = Faults.write_chunk;
        const ssize_t n = ::pwrite(fd, buffer, count, offset);
        if (n > 0) ++Faults.writes;
        return n;
    };
    FileCalls.close = [](int fd) -> int {
        const int result = ::close(fd);
        if (result != 0 || Faults.close_errno == 0) return result;
        errno = Faults.close_errno;
        return -1;
    };
    return Faults;
}

}  // namespace zwerpel::testing
