/*
 * Stores the demos of played games beside the high-score table and hands them back by rank or as
 * the last game. A write reads the old list, picks what to keep by trimmed name and score, turns
 * it into bytes with file_form and swaps it in through replace_file. Readers go through
 * read_kept_games, where parse turns a damaged file into an empty list. Both writers depend on the
 * lock on the table's file, one held by its caller and one taken here, so that two games don't
 * replace the list at once. Until a Source is handed in, both return before touching a file.
 */
#include "highscores/kept_games.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "console/errors.hpp"
#include "highscores/file_access.hpp"
#include "program/state.hpp"

namespace zwerpel {

namespace {

GameDemoSource Source = nullptr;
GameWatcher Watcher = nullptr;

constexpr std::array<std::uint8_t, 4> kMagic = {'Z', 'W', 'K', 'G'};
// A file with another version byte parses as empty, so the next write replaces it without its old
// demos.
constexpr std::uint8_t kVersion = 1;
// Six entries, the entries of the table before, the last game: never more.
constexpr std::size_t kMaxKept = 16;
constexpr std::uint32_t kMaxDemoBytes = 1 << 20;
constexpr const char* kNewFileName = "ZWERPEL.DEM.new";

// Table names are padded with blanks, so both sides of a comparison must be cut the same way:
// "PIET" plus 11 blanks gives "PIET". A name of blanks alone gives an empty string.
std::string trimmed(const std::string& name) {
    const std::size_t end = name.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

// Repeats a call that a signal interrupted; the result is 0 or the errno of the real failure.
template <typename Call>
int retried(Call call) {
    for (;;) {
        if (call() >= 0) return 0;
        if (errno != EINTR) return errno;
    }
}

// Lowest byte first, whatever the machine's own order: 500 (0x1F4) becomes F4 01 00 00. A negative
// score goes through as its 32-bit pattern and parse casts it back.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Layout: magic, version and count (6 bytes), then per game the last flag (1), score (4), name
// length (1), name, demo length (4) and demo. parse reads the same order, so change both together,
// with a new kVersion.
std::vector<std::uint8_t> file_form(const std::vector<KeptGame>& games) {
    std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
    out.push_back(kVersion);
    out.push_back(static_cast<std::uint8_t>(games.size()));
    for (const KeptGame& game : games) {
        out.push_back(game.last ? 1 : 0);
        put_u32(out, static_cast<std::uint32_t>(game.score));
        const std::size_t name_size = std::min<std::size_t>(game.name.size(), kNameBytes);
        out.push_back(static_cast<std::uint8_t>(name_size));
        out.insert(out.end(), game.name.begin(), game.name.begin() + static_cast<std::ptrdiff_t>(name_size));
        put_u32(out, static_cast<std::uint32_t>(game.demo.size()));
        out.insert(out.end(), game.demo.begin(), game.demo.end());
    }
    return out;
}

// The whole file, at most `limit` bytes; empty when it cannot be read.
std::vector<std::uint8_t> read_whole(const char* path, std::size_t limit) {
    // O_NONBLOCK keeps the open from hanging on a FIFO of that name; the S_ISREG test below then
    // rejects it.
    const int fd = FileCalls.open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return {};
    std::vector<std::uint8_t> bytes;
    struct stat info {};
    if (FileCalls.fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) <= limit) {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = FileCalls.pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            // A file that shrank meanwhile ends the loop early; the shortened bytes then fail
            // parse's length checks.
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
    }
    FileCalls.close(fd);
    return bytes;
}

std::vector<KeptGame> parse(const std::vector<std::uint8_t>& bytes) {
    std::size_t at = 0;
    // `at` must never pass the end, or this unsigned subtraction wraps to a huge number. So every
    // advance is covered by an earlier need().
    const auto need = [&](std::size_t n) { return bytes.size() - at >= n; };
    const auto u32 = [&] {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
        at += 4;
        return value;
    };
    if (!need(6) || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin()) || bytes[4] != kVersion) return {};
    const std::size_t count = bytes[5];
    at = 6;
    if (count > kMaxKept) return {};
    std::vector<KeptGame> games;
    for (std::size_t i = 0; i < count; ++i) {
        KeptGame game;
        // Covers the flag, score and name length: 1 + 4 + 1 bytes. The later need(name_size + 4)
        // covers the name and the demo length.
        if (!need(6)) return {};
        game.last = bytes[at++] == 1;
        game.score = static_cast<std::int32_t>(u32());
        const std::size_t name_size = bytes[at++];
        if (name_size > kNameBytes || !need(name_size + 4)) return {};
        game.name.assign(reinterpret_cast<const char*>(bytes.data() + at), name_size);
        at += name_size;
        const std::uint32_t size = u32();
        if (size > kMaxDemoBytes || !need(size)) return {};
        game.demo.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
        games.push_back(std::move(game));
    }
    // Bytes left over mean the lengths don't add up, so the whole list is refused.
    if (at != bytes.size()) return {};
    return games;
}

// Puts `bytes` in ZWERPEL.DEM's place as a whole: a new file, on the medium,
// renamed over the old one. False, with the old file as it was, on any
// failure.
bool replace_file(const std::vector<std::uint8_t>& bytes) {
    // A file of that name left by a save that was stopped is no one's.
    FileCalls.unlink(kNewFileName);
    // O_EXCL makes the open fail if the name exists again after the unlink, so the bytes go into a
    // fresh file.
    const int fd = FileCalls.open(kNewFileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = FileCalls.pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // The data must reach the medium before the rename, or a crash could leave the real name on an
    // incomplete file.
    if (error == 0) error = retried([&] { return FileCalls.fsync(fd); });
    if (FileCalls.close(fd) != 0 && error == 0) error = errno;
    if (error == 0) error = retried([&] { return FileCalls.rename(kNewFileName, kKeptGamesFileName); });
    if (error != 0) {
        FileCalls.unlink(kNewFileName);
        return false;
    }
    // The rename itself on the medium: the folder's entry.
    const int folder = FileCalls.open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (folder >= 0) {
        // The result is ignored: the new file is already in place, so the old one can no longer be
        // kept.
        retried([&] { return FileCalls.fsync(folder); });
        FileCalls.close(folder);
    }
    return true;
}

// Takes the kept game of `name` and `score` out of `from`, if there is one.
bool take_match(std::vector<KeptGame>& from, const std::string& name, std::int32_t score, KeptGame& game) {
    for (auto it = from.begin(); it != from.end(); ++it) {
        if (it->last || it->name != name || it->score != score) continue;
        game = std::move(*it);
        from.erase(it);
        return true;
    }
    return false;
}

// The demos to keep for the entries of `table`, taken from `old`.
void keep_entries(const HighScoreRanks& table, std::vector<KeptGame>& old, std::vector<KeptGame>& kept) {
    for (int rank = 1; rank <= kHighScoreRanks; ++rank) {
        KeptGame game;
        if (take_match(old, trimmed(table[rank].name), table[rank].score, game)) kept.push_back(std::move(game));
    }
}

KeptGame last_game_of(const std::vector<KeptGame>& games) {
    for (const KeptGame& game : games)
        if (game.last) return game;
    return {};
}

}  // namespace

void keep_games_from(GameDemoSource source) { Source = source; }

void watch_games_with(GameWatcher watcher) { Watcher = watcher; }
GameWatcher game_watcher() { return Watcher; }

std::vector<KeptGame> read_kept_games() {
    // The limit allows 32 bytes of fields per game, where at most 1 + 4 + 1 + 15 + 4 = 25 are
    // used, and 16 for the 6-byte header.
    return parse(read_whole(kKeptGamesFileName, kMaxKept * (kMaxDemoBytes + 32) + 16));
}

// The list grows to at most 14 games: the entered entry, six of the new table, six of `before` and
// the last game.
void keep_games_under_lock(const HighScoreRanks& before) {
    if (Source == nullptr) return;
    const std::int16_t last_error = LastError;
    std::vector<KeptGame> old = read_kept_games();
    std::vector<KeptGame> kept;
    KeptGame this_game;
    this_game.last = true;
    this_game.score = PlayerScores[1];
    for (int rank = 1; rank <= kHighScoreRanks; ++rank) {
        const HighScoreEntry& entry = HighScoreTable[rank];
        if (!entry.entered_this_game) continue;
        KeptGame game;
        game.name = trimmed(entry.name);
        game.score = entry.score;
        game.demo = Source(game.name);
        // Without a demo the entry adds nothing, and this_game keeps its empty name and the
        // player's score.
        if (game.demo.empty()) continue;
        this_game = game;
        this_game.last = true;
        kept.push_back(std::move(game));
        break;
    }
    if (this_game.demo.empty()) this_game.demo = Source("");
    keep_entries(HighScoreTable, old, kept);
    // Demos of entries still in the table are already taken, so this finds those that fell off: a
    // rank 6 pushed out by the new score keeps its demo until the next save.
    keep_entries(before, old, kept);
    if (!this_game.demo.empty()) kept.push_back(std::move(this_game));
    replace_file(file_form(kept));
    LastError = last_error;
}

void keep_broken_off_game() {
    if (Source == nullptr) return;
    KeptGame game;
    game.last = true;
    game.score = PlayerScores[1];
    game.demo = Source("");
    if (game.demo.empty()) return;
    bool allowed_link = false;
    if (link_refusal(kHighScoreFileName, allowed_link) != 0) return;
    // Opened as a save opens it where it may be, as what follows writes
    // beside it: the page's folder lets a tab write only under a hold taken
    // for writing. A table the player may only read is still locked.
    const int follow = allowed_link ? 0 : O_NOFOLLOW;
    int fd = FileCalls.open(kHighScoreFileName, O_RDWR | O_NONBLOCK | O_CLOEXEC | follow, 0);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = FileCalls.open(kHighScoreFileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC | follow, 0);
    if (fd < 0) return;
    struct stat info {};
    // The lock is on the table's file because ZWERPEL.DEM is replaced by rename: a lock on it
    // would stay with the old file.
    if (FileCalls.fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && take_lock(fd, LOCK_EX) == 0) {
        std::vector<KeptGame> kept = read_kept_games();
        // Drops the previous last game first, so that the list holds one.
        kept.erase(std::remove_if(kept.begin(), kept.end(), [](const KeptGame& g) { return g.last; }), kept.end());
        kept.push_back(std::move(game));
        replace_file(file_form(kept));
    }
    FileCalls.close(fd);
}

std::vector<std::uint8_t> kept_game_of(int rank) {
    if (rank < 1 || rank > kHighScoreRanks) return {};
    // Entries of the same name and score above this one take their demos
    // first, so that each has one of its own.
    std::vector<KeptGame> games = read_kept_games();
    KeptGame game;
    for (int above = 1; above <= rank; ++above) {
        // Without this reset, a rank with no demo would return the one found for a rank above it.
        game = KeptGame{};
        take_match(games, trimmed(HighScoreTable[above].name), HighScoreTable[above].score, game);
    }
    return game.demo;
}

std::vector<std::uint8_t> last_kept_game() { return last_game_of(read_kept_games()).demo; }

}  // namespace zwerpel
