/*
 * Gets a recorded game from a file or from the kept games, then replays it on screen, times it
 * with nothing shown, or packs it into a link. Bytes are read first and parsed after, so a file
 * that cannot be read and one that is no demo each give their own line. The command-line paths say
 * that line on stderr and return nothing or exit status 1, while the watching functions hand their
 * reason back as a string. Replays on screen and timed ones share the same optional report,
 * switched on by an environment variable.
 */
#include "startup/watching.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "console/platform.hpp"
#include "demo/player.hpp"
#include "highscores/highscore_file.hpp"
#include "highscores/kept_games.hpp"
#include "platform/terminal/terminal.hpp"
#include "program/state.hpp"
#include "startup/data_folder.hpp"
#include "startup/messages.hpp"

namespace zwerpel::startup {

namespace {

std::optional<demo::Demo> parsed(const std::vector<std::uint8_t>& bytes) {
    std::string why;
    std::optional<demo::Demo> demo = demo::read_demo(bytes, why);
    if (!demo) say(why);
    return demo;
}

// Three bytes become four characters of six bits each: 4D 61 6E gives 19, 22, 5, 46, so "TWFu". No
// '=' padding is written; the length alone tells how many bytes the last group held.
std::string base64url(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    // Adding to i, not subtracting from size(), keeps the unsigned arithmetic from wrapping when
    // there are fewer than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t n = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        for (int shift : {18, 12, 6, 0}) out += kDigits[(n >> shift) & 63];
    }
    // One byte left fills two characters, the low four bits of the second being zero: FF gives 63
    // and 48, "_w".
    if (i + 1 == bytes.size()) {
        const std::uint32_t n = bytes[i] << 16;
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
    } else if (i + 2 == bytes.size()) {
        const std::uint32_t n = bytes[i] << 16 | bytes[i + 1] << 8;
        for (int shift : {18, 12, 6}) out += kDigits[(n >> shift) & 63];
    }
    return out;
}

// zlib, loaded only for a link: a game never maps it.
using CompressBound = unsigned long (*)(unsigned long);
using Compress2 = int (*)(unsigned char*, unsigned long*, const unsigned char*, unsigned long, int);

}  // namespace

std::optional<std::vector<std::uint8_t>> read_demo_bytes(const std::string& path) {
    // With O_NONBLOCK, a FIFO that nobody writes to does not hold up the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        say("kan de demo " + in_quotes(path) + " niet lezen: " + reason(errno));
        return std::nullopt;
    }
    // The one byte extra lets a file over the limit come back longer than kMaxDemoBytes, where a
    // buffer of exactly that size would pass its cut-off start as a whole file.
    std::vector<std::uint8_t> bytes(demo::kMaxDemoBytes + 1);
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Kept here because the close below may change errno before the message is made.
        if (n < 0) error = errno;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (error != 0) {
        say("kan de demo " + in_quotes(path) + " niet lezen: " + reason(error));
        return std::nullopt;
    }
    bytes.resize(done);
    return bytes;
}

std::optional<demo::Demo> demo_to_watch(const std::string& what, const DataFolderChoice& folder) {
    // Only a single digit within the table's ranks counts; "12" or "3.dem" is a path. The size is
    // tested first, so an empty name never reaches what[0].
    const bool a_rank = what.size() == 1 && what[0] >= '0' && what[0] <= '0' + kHighScoreRanks;
    // An existing file named "3" goes before rank 3. This is looked up before the data folder is
    // entered, so a relative path still means the folder the player named it from.
    if (!a_rank || ::access(what.c_str(), F_OK) == 0) {
        const std::optional<std::vector<std::uint8_t>> bytes = read_demo_bytes(what);
        return bytes ? parsed(*bytes) : std::nullopt;
    }
    for (const std::string& line : enter_data_folder(folder)) say(line);
    load_high_scores();
    if (FileErrorCode != 0) {
        say("de tabel ZWERPEL.HS is niet te lezen, dus ook het spel van plaats " + what + " niet");
        return std::nullopt;
    }
    // The digit becomes its rank by subtracting '0': "3" asks for rank 3. An empty result means no
    // game was kept there.
    const std::vector<std::uint8_t> bytes = what == "0" ? last_kept_game() : kept_game_of(what[0] - '0');
    if (bytes.empty()) {
        say(what == "0" ? "er is nog geen laatste spel bewaard"
                        : "van plaats " + what + " van de tabel is geen spel bewaard");
        return std::nullopt;
    }
    return parsed(bytes);
}

namespace {

// ZWERPEL_REPLAY_REPORT names a file that gets the replay's result line when
// its game ends (the tests that compare front ends read it).
void report(const demo::ReplayResult& result) {
    const char* path = std::getenv("ZWERPEL_REPLAY_REPORT");
    if (path == nullptr || *path == '\0') return;
    if (std::FILE* file = std::fopen(path, "w")) {
        std::fprintf(file, "%s\n", demo::result_line(result).c_str());
        std::fclose(file);
    }
}

// Must accept the same values as report(), an empty one counting as unset, so that the digest is
// asked for just when a report will be written.
bool reporting() {
    const char* path = std::getenv("ZWERPEL_REPLAY_REPORT");
    return path != nullptr && *path != '\0';
}

}  // namespace

std::string watch_demo(const demo::Demo& demo) {
    demo::ReplayOptions options;
    options.at_end = report;
    options.digest = reporting();
    const demo::ReplayResult result = demo::replay(demo, options);
    return result.why;
}

// The reason is returned and not said on stderr, so the caller can show it on the screen in use.
std::string watch_demo_bytes(const std::vector<std::uint8_t>& bytes) {
    std::string why;
    const std::optional<demo::Demo> demo = demo::read_demo(bytes, why);
    return demo ? watch_demo(*demo) : why;
}

int timedemo(const std::string& path) {
    const std::optional<std::vector<std::uint8_t>> bytes = read_demo_bytes(path);
    if (!bytes) return 1;
    const std::optional<demo::Demo> demo = parsed(*bytes);
    if (!demo) return 1;
    // The terminal's clock stands under the replay's own; nothing of the
    // terminal is opened.
    platform::use(terminal::terminal_platform());
    demo::ReplayOptions flat;
    flat.paced = false;
    flat.shown = false;
    flat.controls = false;
    flat.sounded = false;
    flat.hold_at_end = false;
    // The steady clock is not moved by a change of the system's time, and reading and parsing the
    // file stay outside the measurement.
    const auto started = std::chrono::steady_clock::now();
    flat.at_end = report;
    flat.digest = reporting();
    const demo::ReplayResult result = demo::replay(*demo, flat);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!result.why.empty()) {
        say(result.why);
        return 1;
    }
    // A run too short to measure prints 0 ticks per second instead of dividing by zero; 6000 ticks
    // in 0.5 s print 12000.
    std::printf("%lld tikken, %llu beelden, %.6f s, %.0f tikken per seconde\n", static_cast<long long>(result.ticks),
                static_cast<unsigned long long>(result.frames), seconds,
                seconds > 0 ? static_cast<double>(result.ticks) / seconds : 0.0);
    return 0;
}

std::string demo_fragment(const std::vector<std::uint8_t>& bytes) {
    void* zlib = ::dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
    if (zlib == nullptr) return {};
    const auto bound = reinterpret_cast<CompressBound>(::dlsym(zlib, "compressBound"));
    const auto compress = reinterpret_cast<Compress2>(::dlsym(zlib, "compress2"));
    std::string fragment;
    if (bound != nullptr && compress != nullptr) {
        // On the way in, size is the room in packed, the worst case zlib gives for this input;
        // compress2 sets it to the length really used, to which packed is then cut.
        unsigned long size = bound(bytes.size());
        std::vector<std::uint8_t> packed(size);
        if (compress(packed.data(), &size, bytes.data(), bytes.size(), 9) == 0) {
            packed.resize(size);
            fragment = "demo=" + base64url(packed);
        }
    }
    ::dlclose(zlib);
    // The fragment holds its own copy of the text, so nothing in it depends on the library just
    // closed.
    return fragment;
}

int print_link(const std::string& path, const std::optional<std::string>& base) {
    const std::optional<std::vector<std::uint8_t>> bytes = read_demo_bytes(path);
    // Parsed only to refuse a file that is no demo; the link carries the file's bytes as they were
    // read.
    if (!bytes || !parsed(*bytes)) return 1;
    const std::string fragment = demo_fragment(*bytes);
    if (fragment.empty()) {
        say("zlib (libz.so.1) ontbreekt; zonder kan de demo niet in een adres");
        return 1;
    }
    std::string address = base.value_or("");
    // A fragment already in the base is dropped, so the address has one '#': "page#old" becomes
    // "page#demo=...". Without a base the output starts at the '#'.
    if (const std::size_t hash = address.find('#'); hash != std::string::npos) address.resize(hash);
    std::printf("%s#%s\n", address.c_str(), fragment.c_str());
    return 0;
}

}  // namespace zwerpel::startup
