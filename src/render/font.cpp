/*
 * Turns the bytes of a PSF font into a table of 256 glyphs. parse_psf picks the format by its
 * magic bytes; the parser for that format checks the header and the length, then glyphs_from
 * copies the bitmaps. A failed check leaves through fail, so no partly filled font is returned.
 */
#include "render/font.hpp"

#include <cstdlib>

namespace zwerpel::render {

namespace {

constexpr std::size_t kGlyphs = 256;
constexpr std::size_t kGlyphBytes = 16;  // 16 rows of one byte

// Reads at to at + 3 unchecked, so callers test the length first. The casts come before the shifts
// because a byte of 128 or more shifted by 24 would overflow a signed int.
std::uint32_t little_endian32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::optional<Font> fail(std::string* error, const char* reason) {
    if (error != nullptr) *error = reason;
    return std::nullopt;
}

// Needs 4096 bytes from offset on, which both parsers check first. Glyph 65 starts at offset +
// 1040.
Font glyphs_from(std::span<const std::uint8_t> bytes, std::size_t offset) {
    Font font;
    for (std::size_t code = 0; code < kGlyphs; ++code) {
        for (std::size_t row = 0; row < kGlyphBytes; ++row) {
            font.rows[code][row] = bytes[offset + code * kGlyphBytes + row];
        }
    }
    return font;
}

// PSF1: 2 magic bytes, mode, bytes per glyph; then 256 (or 512) glyphs of
// width 8.
std::optional<Font> parse_psf1(std::span<const std::uint8_t> bytes, std::string* error) {
    constexpr std::size_t kHeader = 4;
    if (bytes.size() < kHeader) return fail(error, "de PSF1-kop is afgebroken");
    if (bytes[3] != kGlyphBytes) return fail(error, "geen lettertype van 8x16");
    // At least 4 + 256 * 16 = 4100 bytes; the second half of a 512-glyph font is ignored.
    if (bytes.size() < kHeader + kGlyphs * kGlyphBytes) return fail(error, "de tekens zijn afgebroken");
    return glyphs_from(bytes, kHeader);
}

// PSF2: magic, version, header size, flags, glyph count, bytes per glyph,
// height, width (little-endian 32-bit each); the glyphs follow the header.
std::optional<Font> parse_psf2(std::span<const std::uint8_t> bytes, std::string* error) {
    constexpr std::size_t kHeader = 32;
    if (bytes.size() < kHeader) return fail(error, "de PSF2-kop is afgebroken");
    const std::uint32_t header_size = little_endian32(bytes, 8);
    const std::uint32_t count = little_endian32(bytes, 16);
    const std::uint32_t glyph_bytes = little_endian32(bytes, 20);
    const std::uint32_t height = little_endian32(bytes, 24);
    const std::uint32_t width = little_endian32(bytes, 28);
    if (width != 8 || height != 16 || glyph_bytes != kGlyphBytes) return fail(error, "geen lettertype van 8x16");
    if (count < kGlyphs) return fail(error, "minder dan 256 tekens");
    // The order matters: the subtraction is unsigned, so a header_size beyond the end would wrap
    // to a huge number and pass. With a header of 32 the file needs at least 4128 bytes.
    if (header_size < kHeader || header_size > bytes.size() ||
        bytes.size() - header_size < kGlyphs * kGlyphBytes) {
        return fail(error, "de tekens zijn afgebroken");
    }
    return glyphs_from(bytes, header_size);
}

}  // namespace

std::optional<Font> parse_psf(std::span<const std::uint8_t> bytes, std::string* error) {
    if (bytes.size() >= 2 && bytes[0] == 0x36 && bytes[1] == 0x04) return parse_psf1(bytes, error);
    if (bytes.size() >= 4 && bytes[0] == 0x72 && bytes[1] == 0xb5 && bytes[2] == 0x4a && bytes[3] == 0x86) {
        return parse_psf2(bytes, error);
    }
    return fail(error, "geen PSF-lettertype");
}

}  // namespace zwerpel::render
