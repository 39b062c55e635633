// Replaces the high-score file calls with ones that fail on request, for the
// failures no test can cause on a real file system: a read-only medium, an
// I/O error, a full disk; and with ones that watch the file between calls.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/work_dir.hpp"

#include "highscores/highscore_file.hpp"

namespace zwerpel::testing {

struct FileFaults {
    int open_read_only = 0;        // errno for opens without write access
    int open_read_write = 0;       // errno for opens with write access
    int read_rank = 0;             // a read that reaches this record fails ...
    int read_errno = 0;            // ... with this errno
    int write_rank = 0;            // a write that reaches this record fails ...
    int write_errno = 0;           // ... with this errno
    int fsync_errno = 0;           // errno for every fsync
    int close_errno = 0;           // errno for every close (the file is closed all the same)
    std::size_t write_chunk = 0;   // >0: every write puts at most this many bytes
    bool interrupt_calls = false;    // every call is interrupted once (EINTR) first
    bool check_permissions = false;  // refuse what the mode bits refuse, also for root
    void (*before_exclusive_lock)() = nullptr;  // runs just before a save's lock is taken
    bool record_file = false;      // keep the file's bytes after every call
    int writes = 0;                // successful write calls
    int syncs = 0;                 // successful fsync calls
    int writes_before_last_sync = -1;  // `writes` at the last successful fsync
    int unlocked_transfers = 0;    // reads and writes while another open could lock the file
    std::vector<std::string> file_after_call;  // with record_file: ZWERPEL.HS after each call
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

// Whether `count` bytes written at `offset` reach record `rank`.
inline bool reaches(int rank, std::size_t count, off_t offset) {
    const off_t first = static_cast<off_t>(rank - 1) * kRecordBytes;
    return rank != 0 && offset < first + kRecordBytes && offset + static_cast<off_t>(count) > first;
}

// A kill can stop the program between any two calls: keeps what the file
// holds at that moment.
inline void after_call() {
    if (Faults.record_file) Faults.file_after_call.push_back(read_file(kHighScoreFileName));
}

// Counts a read or write made while the file is not locked: another open of
// it could take the lock that every save and load holds around its transfers.
inline void check_locked() {
    const int other = ::open(kHighScoreFileName, O_RDONLY | O_CLOEXEC);
    if (other < 0) return;
    if (::flock(other, LOCK_EX | LOCK_NB) == 0) ++Faults.unlocked_transfers;
    ::close(other);
}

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
        const int fd = ::open(path, flags, mode);
        fault_detail::after_call();
        return fd;
    };
    FileCalls.pread = [](int fd, void* buffer, std::size_t count, off_t offset) -> ssize_t {
        if (fault_detail::interrupted()) return -1;
        if (fault_detail::reaches(Faults.read_rank, count, offset)) {
            errno = Faults.read_errno;
            return -1;
        }
        fault_detail::check_locked();
        const ssize_t n = ::pread(fd, buffer, count, offset);
        fault_detail::after_call();
        return n;
    };
    FileCalls.pwrite = [](int fd, const void* buffer, std::size_t count, off_t offset) -> ssize_t {
        if (fault_detail::interrupted()) return -1;
        if (Faults.write_chunk != 0 && count > Faults.write_chunk) count = Faults.write_chunk;
        if (fault_detail::reaches(Faults.write_rank, count, offset)) {
            errno = Faults.write_errno;
            return -1;
        }
        fault_detail::check_locked();
        const ssize_t n = ::pwrite(fd, buffer, count, offset);
        if (n > 0) ++Faults.writes;
        fault_detail::after_call();
        return n;
    };
    FileCalls.flock = [](int fd, int operation) -> int {
        if (fault_detail::interrupted()) return -1;
        if ((operation & LOCK_EX) != 0 && Faults.before_exclusive_lock != nullptr) Faults.before_exclusive_lock();
        const int result = ::flock(fd, operation);
        fault_detail::after_call();
        return result;
    };
    FileCalls.fsync = [](int fd) -> int {
        if (fault_detail::interrupted()) return -1;
        if (Faults.fsync_errno != 0) {
            errno = Faults.fsync_errno;
            return -1;
        }
        const int result = ::fsync(fd);
        if (result == 0) {
            ++Faults.syncs;
            Faults.writes_before_last_sync = Faults.writes;
        }
        fault_detail::after_call();
        return result;
    };
    FileCalls.ftruncate = [](int fd, off_t length) -> int {
        if (fault_detail::interrupted()) return -1;
        const int result = ::ftruncate(fd, length);
        fault_detail::after_call();
        return result;
    };
    FileCalls.close = [](int fd) -> int {
        const int result = ::close(fd);
        fault_detail::after_call();
        if (result != 0 || Faults.close_errno == 0) return result;
        errno = Faults.close_errno;
        return -1;
    };
    return Faults;
}

}  // namespace zwerpel::testing
