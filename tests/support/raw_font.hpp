// The console font's bytes as the file holds them, unpacked by gzip rather
// than by the program's own reader, for tests that check the reader and the
// pictures drawn with it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "render/font.hpp"

namespace zwerpel::testing {

inline std::vector<std::uint8_t> raw_font_file() {
    const std::string command = "gzip -dc '" + render::default_font_path() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run gzip");
    std::vector<std::uint8_t> bytes;
    int c = 0;
    while ((c = std::fgetc(pipe)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
    if (pclose(pipe) != 0 || bytes.empty()) throw std::runtime_error("cannot unpack " + render::default_font_path());
    return bytes;
}

// Row `row` of glyph `code` of the PSF1 file: 4 header bytes, then 16 bytes a glyph.
inline std::uint8_t raw_glyph_row(const std::vector<std::uint8_t>& file, int code, int row) {
    return file.at(4 + static_cast<std::size_t>(code) * 16 + static_cast<std::size_t>(row));
}

}  // namespace zwerpel::testing
