#include "platform/terminal/render/glyphs.hpp"

#include <array>
#include <string>

#include "console/cp437.hpp"

namespace zwerpel::terminal {

namespace {

// One ASCII character per code, chosen by look: letters lose their accents,
// lines become - | = and corners +, blocks and shades become # and :.
// Codes 32-126 are ASCII already.
constexpr std::string_view kAsciiLow =   // 0-31
    " OO++++*#o#mfdd*><|!PS_|^v><L-^v";
constexpr std::string_view kAsciiHigh =  // 128-255
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"   // 128-159
    "aiounNao?--%%!<>:##|++++++|+++++"   // 160-191
    "++++-++++++++=+++++++++++++#####"   // 192-223
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";  // 224-255
static_assert(kAsciiLow.size() == 32 && kAsciiHigh.size() == 128);

// The stand-in for every code, in one string: glyph_bytes hands out a
// character of it.
constexpr std::array<char, 256> kAscii = [] {
    std::array<char, 256> out{};
    for (int code = 0; code < 256; ++code) {
        if (code < 32) out[code] = kAsciiLow[code];
        else if (code < 127) out[code] = static_cast<char>(code);
        else if (code == 127) out[code] = '^';
        else out[code] = kAsciiHigh[code - 128];
    }
    return out;
}();

// A glyph's UTF-8 bytes kept in place (a code page 437 glyph takes at most
// three), rather than 256 strings.
struct Utf8Glyph {
    std::array<char, 4> bytes{};
    unsigned char size = 0;
};

const std::array<Utf8Glyph, 256>& unicode_glyphs() {
    static const std::array<Utf8Glyph, 256> glyphs = [] {
        std::array<Utf8Glyph, 256> out{};
        for (int code = 0; code < 256; ++code) {
            const std::string bytes = cp437_glyph_utf8(static_cast<unsigned char>(code));
            out[code].size = static_cast<unsigned char>(bytes.copy(out[code].bytes.data(), out[code].bytes.size()));
        }
        return out;
    }();
    return glyphs;
}

}  // namespace

std::string_view glyph_bytes(unsigned char code, GlyphMode mode) {
    if (mode == GlyphMode::Ascii) return {&kAscii[code], 1};
    const Utf8Glyph& glyph = unicode_glyphs()[code];
    return {glyph.bytes.data(), glyph.size};
}

}  // namespace zwerpel::terminal
