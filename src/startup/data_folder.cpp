#include "startup/data_folder.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string_view>

#include "highscores/highscore_file.hpp"
#include "startup/build_tree.hpp"
#include "startup/messages.hpp"

#if !defined(ZWERPEL_TABLE_FROM_BINDIR)
#error "the shipped table's places come from the build"
#endif

namespace zwerpel::startup {

namespace fs = std::filesystem;

namespace {

// The game opens its table by this name in the folder chosen here.
constexpr const char* kTable = kHighScoreFileName;
constexpr const char* kOrElsewhere = "; de scores worden in de huidige map gezocht, of kies een map met --data-dir";

// ${XDG_DATA_HOME:-~/.local/share}/zwerpel. A relative XDG_DATA_HOME is
// ignored, as the XDG base directory rules ask; without HOME the password
// database names the home folder.
std::optional<fs::path> user_data_folder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
        return fs::path(xdg) / "zwerpel";
    std::string home;
    if (const char* env = std::getenv("HOME"); env != nullptr && env[0] == '/') home = env;
    if (home.empty()) {
        if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/')
            home = entry->pw_dir;
    }
    if (home.empty()) return std::nullopt;
    return fs::path(home) / ".local" / "share" / "zwerpel";
}

// Anything in the table's place, even a link that leads nowhere, is the
// user's and is left alone.
bool holds_table(const fs::path& folder) {
    std::error_code error;
    return fs::exists(fs::symlink_status(folder / kTable, error));
}

// The shipped table's bytes; nothing when it cannot be read whole.
std::optional<std::string> shipped_bytes() {
    const std::optional<fs::path> source = shipped_table();
    if (!source) return std::nullopt;
    std::ifstream in(*source, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::error_code error;
    if (!in.is_open() || bytes.size() != fs::file_size(*source, error) || error) return std::nullopt;
    return bytes;
}

// Creates `folder` and any missing parents, private to the user; the errno
// of the mkdir that failed, or 0.
int make_folder(const fs::path& folder) {
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    std::error_code error;
    return fs::is_directory(folder, error) ? 0 : ENOTDIR;
}

// The name pattern of the files the seeding below writes beside the table
// when the file system has no unnamed files; a start that was killed
// meanwhile left one behind.
constexpr std::string_view kBesidePrefix = ".ZWERPEL.HS.";
constexpr std::size_t kBesideSuffix = 6;  // mkstemp's letters and digits
// A file of that name this old (in seconds) is no seeding in progress: a
// seeding takes milliseconds.
constexpr time_t kLeftoverAge = 600;

// Writes `bytes` at the start of `fd`; false, with errno set (EIO for a
// short write), when they did not all go in.
bool written_whole(int fd, const std::string& bytes) {
    const ssize_t written = pwrite(fd, bytes.data(), bytes.size(), 0);
    if (written == static_cast<ssize_t>(bytes.size())) return true;
    if (written >= 0) errno = EIO;
    return false;
}

// Puts `bytes` into `folder` as its table through a file without a name,
// linked into place once written whole: nothing named is made before that,
// so a start killed on the way leaves nothing behind. A table another start
// put there meanwhile is kept. -1 when the file system has no unnamed files
// (or they cannot be linked here), else the errno of the failure, or 0.
int seed_unnamed(const fs::path& folder, const std::string& bytes) {
    const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);  // less the umask
    if (fd < 0) return errno == EISDIR || errno == EOPNOTSUPP || errno == EINVAL ? -1 : errno;
    int error = written_whole(fd, bytes) ? 0 : errno;
    if (error == 0) {
        const std::string table = (folder / kTable).string();
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, table.c_str(), AT_SYMLINK_FOLLOW) != 0 && errno != EEXIST) {
            // Without /proc: through the descriptor itself, which needs privileges.
            if (errno != ENOENT || (linkat(fd, "", AT_FDCWD, table.c_str(), AT_EMPTY_PATH) != 0 && errno != EEXIST))
                error = -1;
        }
    }
    close(fd);
    return error;
}

// Writes `bytes` to a new file beside the table's place and returns its name;
// empty, with errno set, when that failed.
std::string write_beside(const fs::path& folder, const std::string& bytes) {
    std::string temporary = (folder / (std::string(kBesidePrefix) + "XXXXXX")).string();
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return "";
    const mode_t mask = umask(0);
    umask(mask);
    const bool written = fchmod(fd, 0666 & ~mask) == 0 && written_whole(fd, bytes);
    int error = written ? 0 : errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0) return temporary;
    unlink(temporary.c_str());
    errno = error;
    return "";
}

// Puts `bytes` into `folder` as its table, whole or not at all: written
// beside it and then linked into place, so that a table another start put
// there meanwhile is never replaced. The errno of the failure, or 0.
int seed(const fs::path& folder, const std::string& bytes) {
    if (const int unnamed = seed_unnamed(folder, bytes); unnamed >= 0) return unnamed;
    const std::string temporary = write_beside(folder, bytes);
    if (temporary.empty()) return errno;
    const std::string table = (folder / kTable).string();
    int error = 0;
    if (link(temporary.c_str(), table.c_str()) != 0 && errno != EEXIST) {
        // A file system without hard links: renamed instead.
        if (rename(temporary.c_str(), table.c_str()) != 0) error = errno;
    }
    unlink(temporary.c_str());
    return error;
}

// Whether `name` is one the seeding gives the file it writes beside the table.
bool seeding_name(std::string_view name) {
    if (name.size() != kBesidePrefix.size() + kBesideSuffix || name.substr(0, kBesidePrefix.size()) != kBesidePrefix)
        return false;
    const std::string_view suffix = name.substr(kBesidePrefix.size());
    return std::all_of(suffix.begin(), suffix.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Removes what a seeding killed on its way left in `folder`: regular files
// of this user by the seeding's name, older than any seeding in progress.
void remove_leftovers(const fs::path& folder) {
    std::error_code error;
    const time_t now = time(nullptr);
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (!seeding_name(entry->path().filename().string())) continue;
        struct stat info {};
        if (lstat(entry->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) continue;
        if (now - info.st_mtime < kLeftoverAge) continue;
        unlink(entry->path().c_str());
    }
}

}  // namespace

std::optional<fs::path> shipped_table() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    const fs::path folder = program.parent_path();
    std::vector<fs::path> places = {folder / ZWERPEL_TABLE_FROM_BINDIR};
    if (folder.filename() == "bin") places.push_back(folder / ".." / "share" / "zwerpel" / kTable);
    if (const auto source = build_tree_source(folder)) places.push_back(*source / "data" / kTable);
    for (const fs::path& place : places)
        if (fs::is_regular_file(place, error)) return place.lexically_normal();
    return std::nullopt;
}

std::optional<std::string> choose_data_folder(const std::optional<std::string>& named, DataFolderChoice& choice) {
    std::optional<std::string> chosen = named;
    if (const char* env = std::getenv("ZWERPEL_DATA_DIR"); !chosen && env != nullptr && *env != '\0') chosen = env;
    if (chosen) {
        if (chdir(chosen->c_str()) != 0)
            return "kan de map " + in_quotes(*chosen) + " niet openen (" + reason(errno) +
                   "); geef met --data-dir of ZWERPEL_DATA_DIR een bestaande map";
        return std::nullopt;
    }
    if (holds_table(".")) return std::nullopt;
    choice.user_folder = user_data_folder();
    if (!choice.user_folder) choice.warning = std::string("geen thuismap gevonden (zet HOME)") + kOrElsewhere;
    return std::nullopt;
}

std::vector<std::string> enter_data_folder(const DataFolderChoice& choice) {
    std::vector<std::string> warnings;
    if (choice.warning) warnings.push_back(*choice.warning);
    if (!choice.user_folder) return warnings;
    const fs::path& folder = *choice.user_folder;
    const std::string name = in_quotes(folder.string());
    std::error_code error;
    remove_leftovers(folder);
    if (!holds_table(folder)) {
        const std::optional<std::string> bytes = shipped_bytes();
        if (!bytes) {
            warnings.push_back(std::string("de meegeleverde scoretabel ontbreekt, dus worden er geen scores bewaard; "
                                           "installeer zwerpel opnieuw of kies met --data-dir een map met ") + kTable);
            if (!fs::is_directory(folder, error)) return warnings;
        } else if (const int failed = make_folder(folder); failed != 0) {
            warnings.push_back("kan de map " + name + " niet maken (" + reason(failed) + ")" + kOrElsewhere);
            return warnings;
        } else if (const int refused = seed(folder, *bytes); refused != 0) {
            warnings.push_back(std::string("kan ") + kTable + " niet in " + name + " zetten (" + reason(refused) +
                               "); kies een map met --data-dir");
        }
    }
    if (chdir(folder.c_str()) != 0)
        warnings.push_back("kan de map " + name + " niet openen (" + reason(errno) + ")" + kOrElsewhere);
    return warnings;
}

}  // namespace zwerpel::startup
