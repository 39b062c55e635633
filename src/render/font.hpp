// The 8x16 text-mode font: one 16-row bitmap for each of the 256 codes of
// code page 437, read from a PSF file (the Linux console's font format).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zwerpel::render {

struct Font {
    // rows[code][row]: bit 7 is the leftmost of the glyph's eight pixels.
    std::array<std::array<std::uint8_t, 16>, 256> rows{};
};

// Reads a PSF1 or PSF2 font of 8x16 glyphs with at least 256 of them, in
// code-page order (glyph n is code n). On failure sets *error (when given)
// to a short reason in Dutch and returns nothing.
std::optional<Font> parse_psf(std::span<const std::uint8_t> bytes, std::string* error);

// Reads a PSF font from a file, plain or gzip-compressed. On failure sets
// *error to one line (in Dutch, as the program speaks) naming the file and
// the reason. (font_file.cpp, which loads zlib at the first call; the rest
// of the renderer needs no zlib.)
std::optional<Font> load_font(const std::string& path, std::string* error);

// The font the window uses: $ZWERPEL_FONT when set and not empty; else the
// copy installed with the program (ZWERPEL_FONT_FROM_BINDIR, relative to the
// program's folder) when there is one; else the IBM VGA 8x16 font of
// Debian's console-data package. (font_file.cpp: natively only.)
std::string default_font_path();
inline constexpr const char* kConsoleDataFont = "/usr/share/consolefonts/default8x16.psf.gz";

}  // namespace zwerpel::render
