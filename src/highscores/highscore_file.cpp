#include "highscores/highscore_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/errors.hpp"
#include "highscores/file_access.hpp"
#include "program/state.hpp"

namespace zwerpel {

HighScoreRanks HighScoreTable{};

namespace {

using Record = std::array<unsigned char, kRecordBytes>;
using TableBytes = std::array<unsigned char, kHighScoreFileBytes>;

// One open of the file. `fd` is -1 when the open failed; `open_errno` then
// says why, because a write on a read-only medium reports that medium.
struct RecordFile {
    int fd = -1;
    int open_errno = 0;
};

off_t record_offset(int rank) { return static_cast<off_t>(rank - 1) * kRecordBytes; }

// The outcome of moving a run of bytes: how many moved, and the errno of the
// call that failed (0 when none did; a read may then have met the end of
// the file).
struct Transfer {
    std::size_t done = 0;
    int error = 0;
};

// Calls `step(done)` (a pread or pwrite of the bytes from `done` on) until
// `count` bytes have moved: an interrupted call is made again, a short one
// is continued. It stops at a failed call or at a call that moves nothing.
template <typename Step>
Transfer transfer_all(std::size_t count, Step step) {
    Transfer transfer;
    while (transfer.done < count) {
        const ssize_t n = step(transfer.done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            transfer.error = errno;
            break;
        }
        if (n == 0) break;
        transfer.done += static_cast<std::size_t>(n);
    }
    return transfer;
}

Transfer read_at(int fd, unsigned char* bytes, std::size_t count, off_t offset) {
    return transfer_all(count, [&](std::size_t done) {
        return FileCalls.pread(fd, bytes + done, count - done, offset + static_cast<off_t>(done));
    });
}

// A write that moved nothing and gave no reason found no room: a full disk.
Transfer write_at(int fd, const unsigned char* bytes, std::size_t count, off_t offset) {
    Transfer transfer = transfer_all(count, [&](std::size_t done) {
        return FileCalls.pwrite(fd, bytes + done, count - done, offset + static_cast<off_t>(done));
    });
    if (transfer.error == 0 && transfer.done < count) transfer.error = ENOSPC;
    return transfer;
}

// Calls an fd operation again while a signal interrupts it; its errno or 0.
template <typename Call>
int retried(Call call) {
    int result = 0;
    do {
        result = call();
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

int open_retried(int flags) {
    int fd = -1;
    do {
        fd = FileCalls.open(kHighScoreFileName, flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens the file; a symbolic link in its place is followed only when
// link_refusal allows it (a link that appears after that check is refused).
RecordFile open_records(int flags) {
    RecordFile file;
    bool allowed_link = false;
    errno = link_refusal(kHighScoreFileName, allowed_link);
    if (errno == 0) file.fd = open_retried(allowed_link ? flags : flags | O_NOFOLLOW);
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

// Why an open file cannot be the table: 0 for a plain file. A directory cannot
// hold records, and a pipe or device could block the program for ever or
// swallow what is written to it.
int refusal_of(int fd, struct stat& info) {
    if (FileCalls.fstat(fd, &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode)) return ENODEV;
    return 0;
}

// Opens the file for reading only and closes it again. Loading never creates
// the file. Anything but a plain file fails.
void existence_test() {
    RecordFile file = open_records(O_RDONLY | O_NONBLOCK);
    if (file.fd < 0) return;
    struct stat info {};
    const int refused = refusal_of(file.fd, info);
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
    const Transfer got = read_at(file.fd, record.data(), record.size(), record_offset(rank));
    if (got.error != 0) {
        fail(file_error_number(got.error));
        return Record{};
    }
    return record;
}

HighScoreEntry entry_from(const unsigned char* record) {
    HighScoreEntry entry;
    entry.name.assign(reinterpret_cast<const char*>(record), kNameBytes);
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = (bits << 8) | record[kNameBytes + i];
    entry.score = static_cast<std::int32_t>(bits);
    return entry;
}

void put_record(const HighScoreEntry& entry, unsigned char* record) {
    for (int i = 0; i < kNameBytes; ++i)
        record[i] = i < static_cast<int>(entry.name.size()) ? static_cast<unsigned char>(entry.name[i]) : ' ';
    const auto bits = static_cast<std::uint32_t>(entry.score);
    for (int i = 0; i < 4; ++i) record[kNameBytes + i] = static_cast<unsigned char>(bits >> (8 * i));
}

TableBytes table_bytes(const HighScoreRanks& table) {
    TableBytes bytes{};
    for (int rank = 1; rank <= kHighScoreRanks; ++rank)
        put_record(table[rank], bytes.data() + record_offset(rank));
    return bytes;
}

// After a failed write or sync, writes back the bytes the save overwrote and
// cuts off what it added, as far as the file still accepts it. Its own
// failures are not reported: the save has failed already.
void put_back_old_table(const HighScoreSave& save, std::size_t written) {
    const std::size_t overwritten = std::min(written, save.old_size);
    write_at(save.fd, save.old_bytes.data(), overwritten, 0);
    if (written > save.old_size)
        retried([&] { return FileCalls.ftruncate(save.fd, static_cast<off_t>(save.old_size)); });
    retried([&] { return FileCalls.fsync(save.fd); });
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
    // A shared lock for the reads: a save in progress finishes first. A lock
    // held elsewhere for longer than a game waits is reported like a refused
    // existence test, with the table left as it was.
    if (const int refused = file.fd >= 0 ? take_lock(file.fd, LOCK_SH) : 0; refused != 0) {
        close_records(file);
        FileErrorCode = file_error_number(refused);
        LastError = FileErrorCode;
        return;
    }
    for (int rank = 1; rank <= kHighScoreRanks; ++rank)
        HighScoreTable[rank] = entry_from(read_record(file, rank).data());
    close_records(file);
}

HighScoreSave begin_high_score_save(HighScoreRanks& now) {
    LastError = 0;
    HighScoreSave save;
    // Not blocking in the open: a device in the file's place could wait for
    // ever. No O_TRUNC: bytes after the sixth record stay as they are.
    const RecordFile file = open_records(O_RDWR | O_CREAT | O_NONBLOCK);
    save.fd = file.fd;
    save.open_errno = file.open_errno;
    if (save.fd < 0) return save;
    struct stat info {};
    if (const int refused = refusal_of(save.fd, info); refused != 0) {
        fail(file_error_number(refused));
        return save;
    }
    // Never written unlocked after a refusal: the holder may be writing.
    if (const int refused = take_lock(save.fd, LOCK_EX); refused != 0) {
        fail(file_error_number(refused));
        return save;
    }
    const Transfer got = read_at(save.fd, save.old_bytes.data(), save.old_bytes.size(), 0);
    if (got.error != 0) {
        fail(file_error_number(got.error));
        return save;
    }
    save.old_size = got.done;
    for (int rank = 1; rank <= kHighScoreRanks; ++rank)
        now[rank] = entry_from(save.old_bytes.data() + record_offset(rank));
    save.ready = true;
    return save;
}

void finish_high_score_save(HighScoreSave& save) {
    if (save.fd < 0) {
        // A medium that refused the open for writing refuses the write too,
        // so the box can say the disk is write-protected.
        fail(save.open_errno == EROFS ? error::WriteProtected : error::BadFileNumber);
        return;
    }
    if (save.ready) {
        // One write of the whole table: a program killed at any moment
        // leaves the old table or the new one, never some records of each.
        const TableBytes bytes = table_bytes(HighScoreTable);
        const Transfer put = write_at(save.fd, bytes.data(), bytes.size(), 0);
        int error = put.error;
        if (error == 0) error = retried([&] { return FileCalls.fsync(save.fd); });
        if (error != 0) {
            fail(file_error_number(error));
            put_back_old_table(save, put.done);
        }
    }
    RecordFile file{save.fd, 0};
    close_records(file);
    save.fd = -1;
    save.ready = false;
}

void save_high_scores() {
    HighScoreRanks ignored;
    HighScoreSave save = begin_high_score_save(ignored);
    finish_high_score_save(save);
}

void reset_highscore_state() {
    HighScoreTable = {};
    FileCalls = posix_file_calls();
}

namespace {
const ResetHook HighScoreReset(reset_highscore_state);
}  // namespace

}  // namespace zwerpel
