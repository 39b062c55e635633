// Reads a capture of the window back into text cells: every 9x16 cell
// (at the capture's whole-number scale) must be exactly a glyph of the
// console font in two palette colours, drawn as the renderer draws it, or
// it is reported as unmatched. The end-to-end test compares the cells with
// what each screen must show.
//
//   window_reader CAPTURE.ppm
// prints, for rows 1-25: "text R <80 characters in UTF-8>", "fg R <80 hex
// digits>", "bg R <80 hex digits>" ('?' where a one-colour cell leaves it
// open), after "size W H" of the capture, then "cursor R C" when the underline cursor shows, and
// "unmatched N R,C ...".
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "console/cp437.hpp"
#include "render/font.hpp"
#include "render/picture.hpp"

namespace {

using zwerpel::render::kPalette;

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

bool read_ppm(const char* path, Image& image) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> image.width >> image.height >> max;
    in.get();
    if (!in || magic != "P6" || max != 255) return false;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(image.width) * image.height * 3);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) return false;
    image.rgb.resize(bytes.size() / 3);
    for (std::size_t i = 0; i < image.rgb.size(); ++i) {
        image.rgb[i] = static_cast<std::uint32_t>(bytes[3 * i]) << 16 | bytes[3 * i + 1] << 8 | bytes[3 * i + 2];
    }
    return true;
}

using Mask = std::vector<bool>;  // 9 x 16, row by row: pixel in the foreground

struct Reading {
    int code;
    bool cursor;
};

// Every code's look with the ninth-column rule, with and without the cursor
// underline; where codes look alike the first of printable ASCII, then
// 128-255, then the rest wins.
std::map<Mask, Reading> glyph_masks(const zwerpel::render::Font& font) {
    std::vector<int> order;
    for (int c = 32; c < 127; ++c) order.push_back(c);
    for (int c = 128; c < 256; ++c) order.push_back(c);
    for (int c = 0; c < 32; ++c) order.push_back(c);
    order.push_back(127);
    std::map<Mask, Reading> masks;
    for (const bool cursor : {false, true}) {
        for (int code : order) {
            Mask mask(9 * 16);
            for (int y = 0; y < 16; ++y) {
                const unsigned bits = font.rows[code][y];
                for (int x = 0; x < 8; ++x) mask[y * 9 + x] = (bits >> (7 - x)) & 1;
                mask[y * 9 + 8] = code >= 192 && code <= 223 && (bits & 1);
                if (cursor && y >= 14)
                    for (int x = 0; x < 9; ++x) mask[y * 9 + x] = true;
            }
            masks.emplace(mask, Reading{code, cursor});
        }
    }
    return masks;
}

int palette_index(std::uint32_t rgb) {
    for (int i = 0; i < 16; ++i)
        if (kPalette[i] == rgb) return i;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_reader CAPTURE.ppm\n");
        return 2;
    }
    std::string error;
    const auto font = zwerpel::render::load_font(zwerpel::render::default_font_path(), &error);
    if (!font) {
        std::fprintf(stderr, "window_reader: %s\n", error.c_str());
        return 2;
    }
    Image image;
    if (!read_ppm(argv[1], image)) {
        std::fprintf(stderr, "window_reader: %s is not a PPM capture\n", argv[1]);
        return 2;
    }
    const int scale = std::min(image.width / 720, image.height / 400);
    if (scale < 1) {
        std::fprintf(stderr, "window_reader: capture of %dx%d is smaller than the screen\n", image.width, image.height);
        return 2;
    }
    const int left = (image.width - 720 * scale) / 2;
    const int top = (image.height - 400 * scale) / 2;
    const auto masks = glyph_masks(*font);
    const char* hex = "0123456789abcdef";

    std::vector<std::string> text(25), fg(25), bg(25);
    std::string unmatched;
    int unmatched_count = 0;
    int cursor_row = 0, cursor_column = 0;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            // The cell's 9x16 pixels; each must be a uniform scale x scale block.
            std::vector<int> colour(9 * 16);
            bool ok = true;
            for (int y = 0; y < 16 && ok; ++y) {
                for (int x = 0; x < 9 && ok; ++x) {
                    const int px = left + (column * 9 + x) * scale;
                    const int py = top + (row * 16 + y) * scale;
                    const std::uint32_t value = image.at(px, py);
                    for (int dy = 0; dy < scale && ok; ++dy)
                        for (int dx = 0; dx < scale && ok; ++dx) ok = image.at(px + dx, py + dy) == value;
                    colour[y * 9 + x] = palette_index(value);
                    ok = ok && colour[y * 9 + x] >= 0;
                }
            }
            int a = ok ? colour[0] : -1;
            int b = -1;
            for (int c : colour) {
                if (c != a && b < 0) b = c;
                ok = ok && (c == a || c == b);
            }
            Reading reading{'?', false};
            char fg_digit = '?', bg_digit = '?';
            if (ok && b < 0) {
                // One colour: a blank on it, or a full block in it.
                reading.code = a == 0 ? ' ' : 219;
                if (a == 0) bg_digit = hex[0];
                else fg_digit = hex[a];
            } else if (ok) {
                ok = false;
                for (const auto& [on, off] : {std::pair{a, b}, std::pair{b, a}}) {
                    Mask mask(9 * 16);
                    for (int i = 0; i < 9 * 16; ++i) mask[i] = colour[i] == on;
                    const auto found = masks.find(mask);
                    if (found == masks.end()) continue;
                    reading = found->second;
                    fg_digit = hex[on];
                    bg_digit = hex[off];
                    ok = true;
                    break;
                }
            }
            if (!ok) {
                ++unmatched_count;
                unmatched += " " + std::to_string(row + 1) + "," + std::to_string(column + 1);
            }
            if (reading.cursor) {
                cursor_row = row + 1;
                cursor_column = column + 1;
            }
            text[row] += ok ? zwerpel::cp437_glyph_utf8(static_cast<unsigned char>(reading.code)) : "?";
            fg[row] += fg_digit;
            bg[row] += bg_digit;
        }
    }
    std::printf("size %d %d\n", image.width, image.height);
    for (int row = 0; row < 25; ++row) std::printf("text %d %s\n", row + 1, text[row].c_str());
    for (int row = 0; row < 25; ++row) std::printf("fg %d %s\nbg %d %s\n", row + 1, fg[row].c_str(), row + 1, bg[row].c_str());
    if (cursor_row > 0) std::printf("cursor %d %d\n", cursor_row, cursor_column);
    std::printf("unmatched %d%s\n", unmatched_count, unmatched.c_str());
    return 0;
}
