// Reading PSF fonts: the console font itself, the same glyphs in the other
// PSF layout, and files that are not usable fonts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "render/font.hpp"
#include "support/raw_font.hpp"
#include "support/work_dir.hpp"

namespace zwerpel::render {
namespace {

using testing::raw_font_file;
using testing::raw_glyph_row;

// Compares loaded fonts with the raw bytes of the console font file, which serve as the reference
// throughout. psf2 repacks those bytes behind a PSF2 header built with le32, and
// expect_console_glyphs checks the result row by row. The refusal tests spoil one property at a
// time and require a reason as well as a failure. The last test covers how the font path is
// chosen.
std::vector<std::uint8_t> le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

// A PSF2 file: the 8 header words, `padding` bytes, then `glyphs` glyphs from the console font.
std::vector<std::uint8_t> psf2(const std::vector<std::uint8_t>& raw, std::uint32_t glyphs, std::uint32_t width = 8,
                               std::uint32_t height = 16, std::uint32_t padding = 0) {
    std::vector<std::uint8_t> out = {0x72, 0xb5, 0x4a, 0x86};
    // The bytes-per-glyph word stays 16 whatever height and width are passed, so a case can alter
    // the stated size alone. With 12 bytes of padding the header size is 44.
    for (std::uint32_t word : {0u, 32u + padding, 0u, glyphs, 16u, height, width}) {
        const auto bytes = le32(word);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    out.insert(out.end(), padding, 0xEE);
    // Skips the raw file's 4 header bytes and wraps after 256 glyphs: i = 4096 reads raw[4] again,
    // so glyph 256 repeats glyph 0.
    for (std::uint32_t i = 0; i < glyphs * 16; ++i) out.push_back(raw.at(4 + i % (256 * 16)));
    return out;
}

void expect_console_glyphs(const Font& font, const std::vector<std::uint8_t>& raw) {
    for (int code = 0; code < 256; ++code) {
        for (int row = 0; row < 16; ++row) {
            // A failed ASSERT leaves this helper only; the calling test goes on.
            ASSERT_EQ(font.rows[code][row], raw_glyph_row(raw, code, row)) << "code " << code << " row " << row;
        }
    }
}

TEST(Font, TheConsoleFontLoadsWithEveryGlyphOfTheFile) {
    const auto raw = raw_font_file();
    std::string error;
    const auto font = load_font(default_font_path(), &error);
    ASSERT_TRUE(font) << error;
    expect_console_glyphs(*font, raw);
    // The file is the VGA font: the full block fills every row, the space none.
    for (int row = 0; row < 16; ++row) {
        EXPECT_EQ(font->rows[219][row], 0xFF);
        EXPECT_EQ(font->rows[32][row], 0x00);
    }
}

// The raw bytes are written unpacked, so load_font has to accept a file without gzip compression
// too.
TEST(Font, PlainAndPsf2FilesGiveTheSameGlyphs) {
    const auto raw = raw_font_file();
    testing::ScopedWorkDir dir;
    testing::write_file("plain.psf", std::string(raw.begin(), raw.end()));
    std::string error;
    const auto plain = load_font("plain.psf", &error);
    ASSERT_TRUE(plain) << error;
    expect_console_glyphs(*plain, raw);

    // A 512-glyph PSF2 with extra header bytes: the first 256 glyphs count.
    const auto font = parse_psf(psf2(raw, 512, 8, 16, 12), &error);
    ASSERT_TRUE(font) << error;
    expect_console_glyphs(*font, raw);
}

TEST(Font, FilesThatAreNotUsableFontsAreRefusedWithAReason) {
    const auto raw = raw_font_file();
    std::vector<std::uint8_t> psf1_8x8 = raw;
    // Byte 3 of a PSF1 header is the glyph height.
    psf1_8x8[3] = 8;
    // One glyph short: 4 + 255 * 16 = 4084 bytes, where 256 glyphs need 4100.
    std::vector<std::uint8_t> psf1_short(raw.begin(), raw.begin() + 4 + 255 * 16);
    // The file has 32 + 4096 = 4128 bytes. With its header size raised from 32 to 255, the glyphs
    // would end at 255 + 4096 = 4351.
    auto psf2_past_end = psf2(raw, 256);
    psf2_past_end[8] = 0xFF;  // header size larger than the file
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"other magic", {0x1f, 0x8b, 0x08, 0x00, 0x00}},
        {"PSF1 8x8", psf1_8x8},
        {"PSF1 cut short", psf1_short},
        {"PSF1 header only", {0x36, 0x04}},
        {"PSF2 9 wide", psf2(raw, 256, 9)},
        {"PSF2 8x14", psf2(raw, 256, 8, 14)},
        {"PSF2 128 glyphs", psf2(raw, 128)},
        {"PSF2 header past the end", psf2_past_end},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a reason left by an earlier one cannot satisfy the check.
        std::string error;
        EXPECT_FALSE(parse_psf(c.bytes, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(Font, AMissingOrDamagedFileNamesTheFileInOneLine) {
    testing::ScopedWorkDir dir;
    std::ifstream gz(default_font_path(), std::ios::binary);
    std::string packed((std::istreambuf_iterator<char>(gz)), std::istreambuf_iterator<char>());
    // Half of the packed file keeps a valid gzip start but ends in mid-stream, so the damage shows
    // only while unpacking.
    testing::write_file("cut.psf.gz", packed.substr(0, packed.size() / 2));
    for (const char* name : {"missing.psf.gz", "cut.psf.gz"}) {
        std::string error;
        EXPECT_FALSE(load_font(name, &error)) << name;
        EXPECT_NE(error.find(name), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(Font, TheEnvironmentChoosesAnotherFont) {
    const char* before = std::getenv("ZWERPEL_FONT");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = before != nullptr ? before : "";
    setenv("ZWERPEL_FONT", "/somewhere/else.psf", 1);
    EXPECT_EQ(default_font_path(), "/somewhere/else.psf");
    // A variable that is set but empty counts as not set.
    setenv("ZWERPEL_FONT", "", 1);
    EXPECT_EQ(default_font_path(), "/usr/share/consolefonts/default8x16.psf.gz");
    // Other tests in this process call default_font_path() too, so the variable is put back, and
    // removed if it was absent rather than left empty.
    if (before != nullptr) {
        setenv("ZWERPEL_FONT", saved.c_str(), 1);
    } else {
        unsetenv("ZWERPEL_FONT");
    }
}

}  // namespace
}  // namespace zwerpel::render
