// The code page 437 glyph table against sources that do not come from it:
// Python's cp437 codec for the printable codes, IBM's picture glyphs for the
// control codes, written out here.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp437.hpp"
#include "platform/terminal/render/glyphs.hpp"

namespace zwerpel::terminal {
namespace {

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Python's answer for each code: "code codepoint ascii-base" per line, where
// ascii-base is the letter the character decomposes to, or '-' if none.
std::vector<std::pair<int, std::pair<char32_t, char>>> python_cp437() {
    const std::string script =
        "import unicodedata\n"
        "for i in list(range(32, 127)) + list(range(128, 256)):\n"
        "    ch = bytes([i]).decode('cp437')\n"
        "    base = unicodedata.normalize('NFD', ch)[0]\n"
        "    print(i, ord(ch), base if base.isascii() and base.isalpha() else '-')\n";
    const std::string out = run("python3 -c \"" + script + "\"");
    std::vector<std::pair<int, std::pair<char32_t, char>>> rows;
    std::istringstream lines(out);
    int code = 0;
    unsigned long point = 0;
    char base = 0;
    while (lines >> code >> point >> base) rows.push_back({code, {static_cast<char32_t>(point), base}});
    return rows;
}

const std::vector<std::pair<int, std::pair<char32_t, char>>>& python_table() {
    static const auto rows = python_cp437();
    return rows;
}

TEST(Cp437Table, PrintableCodesMatchPythonsCodec) {
    const auto& rows = python_table();
    ASSERT_EQ(rows.size(), 95u + 128u) << "python3 with its cp437 codec is needed for this test";
    for (const auto& [code, answer] : rows) {
        // Python maps 255 to the no-break space, as we do; nothing else differs.
        EXPECT_EQ(static_cast<std::uint32_t>(kCp437ToUnicode[code]), static_cast<std::uint32_t>(answer.first))
            << "code " << code;
    }
}

TEST(Cp437Table, ControlCodesShowIbmsPictureGlyphs) {
    // Codes 1-31, then 127, as the PC's character generator draws them.
    const std::string glyphs = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
    std::string ours;
    for (int code = 1; code < 32; ++code) ours += cp437_glyph_utf8(static_cast<unsigned char>(code));
    EXPECT_EQ(ours, glyphs);
    EXPECT_EQ(cp437_glyph_utf8(127), "⌂");
    // Code 0 draws nothing.
    EXPECT_EQ(cp437_glyph_utf8(0), " ");
}

TEST(Cp437Table, EveryGlyphTurnsBackIntoItsCode) {
    for (int code = 1; code < 256; ++code) {
        const std::string glyph = cp437_glyph_utf8(static_cast<unsigned char>(code));
        EXPECT_EQ(cp437(glyph), std::string(1, static_cast<char>(code))) << "code " << code;
        EXPECT_EQ(glyph_bytes(static_cast<unsigned char>(code), GlyphMode::Unicode), glyph);
    }
}

TEST(AsciiStandIns, OneLookalikeCharacterPerCode) {
    for (int code = 0; code < 256; ++code) {
        const std::string_view stand_in = glyph_bytes(static_cast<unsigned char>(code), GlyphMode::Ascii);
        ASSERT_EQ(stand_in.size(), 1u) << "code " << code;
        EXPECT_TRUE(stand_in[0] >= 32 && stand_in[0] < 127) << "code " << code;
        if (code >= 32 && code < 127) {
            EXPECT_EQ(stand_in[0], static_cast<char>(code));
        }
    }
    for (const auto& [code, answer] : python_table()) {
        if (code < 128) continue;
        const char stand_in = glyph_bytes(static_cast<unsigned char>(code), GlyphMode::Ascii)[0];
        // An accented letter stands in as its letter.
        if (answer.second != '-') {
            EXPECT_EQ(stand_in, answer.second) << "code " << code;
        }
        // Lines and corners of the box-drawing block stay lines and corners.
        if (answer.first >= 0x2500 && answer.first <= 0x257F) {
            EXPECT_NE(std::string_view("+-|=").find(stand_in), std::string_view::npos) << "code " << code;
        }
    }
    // The game's own pieces stay apart: snake, monster, dot and deflectors.
    const std::string pieces = {glyph_bytes('@', GlyphMode::Ascii)[0], glyph_bytes(1, GlyphMode::Ascii)[0],
                                glyph_bytes(249, GlyphMode::Ascii)[0], '/', '\\'};
    for (std::size_t i = 0; i < pieces.size(); ++i)
        for (std::size_t j = i + 1; j < pieces.size(); ++j) EXPECT_NE(pieces[i], pieces[j]);
}

}  // namespace
}  // namespace zwerpel::terminal
