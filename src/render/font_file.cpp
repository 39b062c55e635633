// Reading a font file: kept apart from the parser because it needs zlib,
// which the browser build does without.
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "render/font.hpp"

namespace zwerpel::render {

namespace {

// A console font is a few kilobytes; anything much larger is not one.
constexpr std::size_t kMaxBytes = 1 << 20;

}  // namespace

std::optional<Font> load_font(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& reason) -> std::optional<Font> {
        if (error != nullptr) *error = "cannot read the font " + path + ": " + reason;
        return std::nullopt;
    };
    errno = 0;
    // gzopen reads a file that is not compressed as it is.
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) return fail(errno != 0 ? std::strerror(errno) : "cannot open");
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    int got = 0;
    while ((got = gzread(file, chunk, sizeof chunk)) > 0 && bytes.size() <= kMaxBytes) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    const bool damaged = got < 0;
    gzclose(file);
    if (damaged) return fail("damaged compressed data");
    if (bytes.size() > kMaxBytes) return fail("too large for a console font");
    std::string reason;
    std::optional<Font> font = parse_psf(bytes, &reason);
    if (!font) return fail(reason);
    return font;
}

}  // namespace zwerpel::render
