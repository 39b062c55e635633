#include "startup/data_folder.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "highscores/highscore_file.hpp"

#if !defined(ZWERPEL_TABLE_FROM_BINDIR) || !defined(ZWERPEL_BUILD_DIR) || !defined(ZWERPEL_SOURCE_TABLE)
#error "the shipped table's places come from the build"
#endif

namespace zwerpel::startup {

namespace fs = std::filesystem;

namespace {

// The game opens its table by this name in the folder chosen here.
constexpr const char* kTable = kHighScoreFileName;

void warn(const std::string& message) { std::fprintf(stderr, "zwerpel: %s\n", message.c_str()); }

std::string in_quotes(const fs::path& path) { return "\"" + path.string() + "\""; }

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

// Creates `folder` and any missing parents, private to the user. True when
// `folder` itself was made now (so this is the first start).
bool make_folder(const fs::path& folder, bool& created, std::string& why) {
    created = false;
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        if (mkdir(partial.c_str(), 0700) == 0) {
            created = partial == folder;
        } else if (errno != EEXIST) {
            why = std::strerror(errno);
            return false;
        }
    }
    return true;
}

// Puts a copy of the shipped table into `folder`, whole or not at all: it is
// written beside under a temporary name and renamed into place.
void seed(const fs::path& folder) {
    const std::optional<fs::path> source = shipped_table();
    if (!source) {
        warn("de meegeleverde scoretabel is niet gevonden; " + in_quotes(folder) + " blijft zonder " + kTable);
        return;
    }
    std::ifstream in(*source, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string temporary = (folder / ".ZWERPEL.HS.XXXXXX").string();
    const int fd = mkstemp(temporary.data());
    bool written = in.good() || in.eof();
    if (fd >= 0) {
        const mode_t mask = umask(0);
        umask(mask);
        written = written && fchmod(fd, 0666 & ~mask) == 0 &&
                  write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        written = close(fd) == 0 && written && rename(temporary.c_str(), (folder / kTable).c_str()) == 0;
        if (!written) unlink(temporary.c_str());
    }
    if (fd < 0 || !written) warn(std::string("kan ") + kTable + " niet in " + in_quotes(folder) + " zetten: " + std::strerror(errno));
}

}  // namespace

std::optional<fs::path> shipped_table() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    const fs::path folder = program.parent_path();
    const fs::path installed = (folder / ZWERPEL_TABLE_FROM_BINDIR).lexically_normal();
    if (fs::is_regular_file(installed, error)) return installed;
    if (fs::equivalent(folder, ZWERPEL_BUILD_DIR, error) && fs::is_regular_file(ZWERPEL_SOURCE_TABLE, error))
        return fs::path(ZWERPEL_SOURCE_TABLE);
    return std::nullopt;
}

std::optional<std::string> enter_data_folder(const std::optional<std::string>& named) {
    std::optional<std::string> chosen = named;
    if (const char* env = std::getenv("ZWERPEL_DATA_DIR"); !chosen && env != nullptr && *env != '\0') chosen = env;
    if (chosen) {
        if (chdir(chosen->c_str()) != 0)
            return "zwerpel: kan de map " + in_quotes(*chosen) + " niet openen: " + std::strerror(errno);
        return std::nullopt;
    }

    std::error_code error;
    if (fs::exists(kTable, error)) return std::nullopt;
    const std::optional<fs::path> folder = user_data_folder();
    if (!folder) {
        warn("geen thuismap gevonden; de scores worden in de huidige map gezocht");
        return std::nullopt;
    }
    bool created = false;
    std::string why;
    if (!make_folder(*folder, created, why)) {
        warn("kan de map " + in_quotes(*folder) + " niet maken: " + why + "; de scores worden in de huidige map gezocht");
        return std::nullopt;
    }
    if (created) seed(*folder);
    if (chdir(folder->c_str()) != 0)
        warn("kan de map " + in_quotes(*folder) + " niet openen: " + std::strerror(errno));
    return std::nullopt;
}

}  // namespace zwerpel::startup
