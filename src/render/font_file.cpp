// Reading a font file: kept apart from the parser because it needs zlib,
// which the browser build does without. It is linked into the window's
// module, which only the window loads, so a game in a terminal never maps it.
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "render/font.hpp"

namespace zwerpel::render {

namespace {

// A console font is a few kilobytes; anything much larger is not one.
constexpr std::size_t kMaxBytes = 1 << 20;

// Why a file could not be opened, in the program's language.
std::string open_failure(int error) {
    switch (error) {
        case ENOENT: return "het bestand bestaat niet";
        case EACCES: return "geen leesrecht";
        case EISDIR: return "het is een map";
        case 0: return "het bestand gaat niet open";
        default: return std::string("het bestand gaat niet open (") + std::strerror(error) + ")";
    }
}

}  // namespace

std::string default_font_path() {
    const char* chosen = std::getenv("ZWERPEL_FONT");
    if (chosen != nullptr && *chosen != '\0') return chosen;
#ifdef ZWERPEL_FONT_FROM_BINDIR
    // The program's own folder, also when the window's module asks: the
    // process is the program's.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path shipped = (program.parent_path() / ZWERPEL_FONT_FROM_BINDIR).lexically_normal();
        if (std::filesystem::is_regular_file(shipped, error)) return shipped.string();
    }
#endif
    return kConsoleDataFont;
}

std::optional<Font> load_font(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& reason) -> std::optional<Font> {
        if (error != nullptr) *error = "kan het lettertype " + path + " niet lezen: " + reason;
        return std::nullopt;
    };
    errno = 0;
    // gzopen reads a file that is not compressed as it is.
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) return fail(open_failure(errno));
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    int got = 0;
    while ((got = gzread(file, chunk, sizeof chunk)) > 0 && bytes.size() <= kMaxBytes) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    const bool damaged = got < 0;
    gzclose(file);
    if (damaged) return fail("de gecomprimeerde gegevens zijn beschadigd");
    if (bytes.size() > kMaxBytes) return fail("te groot voor een consolelettertype");
    std::string reason;
    std::optional<Font> font = parse_psf(bytes, &reason);
    if (!font) return fail(reason);
    return font;
}

}  // namespace zwerpel::render
