/*
 * Turns a character code into the bytes that draw it, as UTF-8 text or as one ASCII character, by
 * looking it up in two tables of 256 strings. The first lookup fills both tables whatever its
 * mode; later ones only index them.
 */
#include "platform/terminal/glyphs.hpp"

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
// Both strings are indexed straight by code, so a lost or extra character would shift those after
// it: code 130 reads kAsciiHigh[2], the 'e'.
static_assert(kAsciiLow.size() == 32 && kAsciiHigh.size() == 128);

struct Tables {
    std::array<std::string, 256> unicode;
    std::array<std::string, 256> ascii;
};

// The views that glyph_bytes hands out point into these strings, which are never changed once
// built, so they stay valid from call to call.
const Tables& tables() {
    static const Tables t = [] {
        Tables out;
        for (int code = 0; code < 256; ++code) {
            out.unicode[code] = cp437_glyph_utf8(static_cast<unsigned char>(code));
            char stand_in = '?';
            if (code < 32) stand_in = kAsciiLow[code];
            else if (code < 127) stand_in = static_cast<char>(code);
            else if (code == 127) stand_in = '^';
            else stand_in = kAsciiHigh[code - 128];
            out.ascii[code] = std::string(1, stand_in);
        }
        return out;
    }();
    return t;
}

}  // namespace

std::string_view glyph_bytes(unsigned char code, GlyphMode mode) {
    return mode == GlyphMode::Unicode ? tables().unicode[code] : tables().ascii[code];
}

}  // namespace zwerpel::terminal
