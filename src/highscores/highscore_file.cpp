#include "highscores/highscore_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "console/errors.hpp"
#include "program/state.hpp"

namespace zwerpel {

std::array<HighScoreEntry, 7> HighScoreTable{};

HighScoreFileCalls posix_file_calls() {
    return HighScoreFileCalls{
        [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
        [](int fd, struct stat* info) { return ::fstat(fd, info); },
        [](int fd, void* buffer, std::size_t count, off_t offset) { return ::pread(fd, buffer, count, offset); },
        [](int fd, const void* buffer, std::size_t count, off_t offset) {
            return ::pwrite(fd, buffer, count, offset);
        },
        [](int fd) { return ::close(fd); },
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
            // A full disk and everything unforeseen: a general device failure,
            // which the file-error box shows as a disk error.
            return error::DeviceFault;
    }
}

namespace {

using Record = std::array<unsigned char, kRecordBytes>;

// One open of the file. `fd` is -1 when the open failed; `open_errno` then
// says why, because a write on a read-only medium reports that medium.
struct RecordFile {
    int fd = -1;
    int open_errno = 0;
};

off_t record_offset(int rank) { return static_cast<off_t>(rank - 1) * kRecordBytes; }

RecordFile open_records(int flags) {
    RecordFile file;
    do {
        file.fd = FileCalls.open(kHighScoreFileName, flags | O_CLOEXEC, 0666);
    } while (file.fd < 0 && errno == EINTR);
    if (file.fd < 0) {
        file.open_errno = errno;
        fail(file_error_number(file.open_errno));
    }
    return file;
}

void close_records(RecordFile& file) {
    if (file.fd < 0) return;
    // After a close interrupted by a signal the descriptor is gone all the same.
    if (FileCalls.close(file.fd) != 0 && errno != EINTR) fail(file_error_number(errno));
    file.fd = -1;
}

// Opens the file for reading only and closes it again. Loading never creates
// the file. Anything but a plain file fails: a directory cannot be read as
// records, and a pipe or device could block the program for ever.
void existence_test() {
    RecordFile file = open_records(O_RDONLY | O_NONBLOCK);
    if (file.fd < 0) return;
    struct stat info {};
    int refused = 0;
    if (FileCalls.fstat(file.fd, &info) != 0)
        refused = errno;
    else if (S_ISDIR(info.st_mode))
        refused = EISDIR;
    else if (!S_ISREG(info.st_mode))
        refused = ENODEV;
    FileCalls.close(file.fd);
    if (refused != 0) fail(file_error_number(refused));
}

// Reads record `rank`. Bytes past the end of the file are zero bytes. A record
// that cannot be read comes in as all zero bytes too, as if it lay past the
// end, so the table never shows an earlier load's entry as the file's.
Record read_record(const RecordFile& file, int rank) {
    Record record{};
    if (file.fd < 0) {
        fail(error::BadFileNumber);
        return record;
    }
    std::size_t got = 0;
    while (got < record.size()) {
        const ssize_t n = FileCalls.pread(file.fd, record.data() + got, record.size() - got,
                                          record_offset(rank) + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fail(file_error_number(errno));
            return Record{};
        }
        if (n == 0) break;  // end of file
        got += static_cast<std::size_t>(n);
    }
    return record;
}

HighScoreEntry entry_from(const Record& record) {
    HighScoreEntry entry;
    entry.name.assign(reinterpret_cast<const char*>(record.data()), kNameBytes);
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = (bits << 8) | record[kNameBytes + i];
    entry.score = static_cast<std::int32_t>(bits);
    return entry;
}

Record record_from(const HighScoreEntry& entry) {
    Record record{};
    for (int i = 0; i < kNameBytes; ++i)
        record[i] = i < static_cast<int>(entry.name.size()) ? static_cast<unsigned char>(entry.name[i]) : ' ';
    const auto bits = static_cast<std::uint32_t>(entry.score);
    for (int i = 0; i < 4; ++i) record[kNameBytes + i] = static_cast<unsigned char>(bits >> (8 * i));
    return record;
}

void write_record(const RecordFile& file, int rank) {
    if (file.fd < 0) {
        // A medium that refused the open for writing refuses the writes too,
        // so the box can say the disk is write-protected.
        fail(file.open_errno == EROFS ? error::WriteProtected : error::BadFileNumber);
        return;
    }
    const Record record = record_from(HighScoreTable[rank]);
    std::size_t put = 0;
    while (put < record.size()) {
        const ssize_t n = FileCalls.pwrite(file.fd, record.data() + put, record.size() - put,
                                           record_offset(rank) + static_cast<off_t>(put));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fail(file_error_number(errno));
            return;
        }
        if (n == 0) {  // nothing written and no reason given: no room
            fail(file_error_number(ENOSPC));
            return;
        }
        put += static_cast<std::size_t>(n);
    }
}

}  // namespace

void load_high_scores() {
    FileErrorCode = 0;
    LastError = 0;
    existence_test();
    if (LastError != 0) {
        FileErrorCode = LastError;
        return;
    }
    // The file is opened as the save opens it. Where that is refused (a file
    // marked read-only, a read-only medium) it is read through a read-only
    // open instead, so the table shown is what the file holds. The refusal
    // stays in LastError and is not reported.
    RecordFile file = open_records(O_RDWR);
    if (file.fd < 0) file = open_records(O_RDONLY);
    for (int rank = 1; rank <= kHighScoreRanks; ++rank) HighScoreTable[rank] = entry_from(read_record(file, rank));
    close_records(file);
}

void save_high_scores() {
    LastError = 0;
    // No O_TRUNC: bytes after the sixth record stay as they are.
    RecordFile file = open_records(O_RDWR | O_CREAT);
    for (int rank = 1; rank <= kHighScoreRanks; ++rank) write_record(file, rank);
    close_records(file);
}

void reset_highscore_state() {
    HighScoreTable = {};
    FileCalls = posix_file_calls();
}

namespace {
const ResetHook HighScoreReset(reset_highscore_state);
}  // namespace

}  // namespace zwerpel
