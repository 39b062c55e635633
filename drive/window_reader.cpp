// Reads a capture of the window back into text cells: every 9x16 cell
// (at the capture's whole-number scale) must be exactly a glyph of the
// console font in two palette colours, drawn as the renderer draws it, or
// it is reported as unmatched. The end-to-end test compares the cells with
// what each screen must show.
//
//   window_reader CAPTURE.ppm
//   window_reader --window ID
// The first reads a capture file. The second follows a window on $DISPLAY:
// for every line on stdin it grabs the window's pixels itself and prints a
// reading followed by "end" (a few milliseconds where a capture by
// ImageMagick and a fresh reader take a few hundred), for tests that follow
// a game frame by frame. Each reading
// prints, for rows 1-25: "text R <80 characters in UTF-8>", "fg R <80 hex
// digits>", "bg R <80 hex digits>" ('?' where a one-colour cell leaves it
// open), after "size W H" of the capture, then "cursor R C" when the underline cursor shows,
// "unmatched N R,C ..." and "outside N" (cells beyond a window smaller than the picture).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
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

// The window's pixels as the X server has them now; false when the window
// is gone or not viewable.
bool grab_window(Display* display, Window window, Image& image) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) return false;
    XImage* grabbed = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (grabbed == nullptr) return false;
    image.width = attributes.width;
    image.height = attributes.height;
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.rgb[static_cast<std::size_t>(y) * image.width + x] =
                static_cast<std::uint32_t>(XGetPixel(grabbed, x, y)) & 0xFFFFFFu;
    XDestroyImage(grabbed);
    return true;
}

// 9 x 16 bits, row by row: pixel in the foreground. Whole words compare
// quickly, which a capture read for every frame of a game needs.
struct Mask {
    std::array<std::uint64_t, 3> words{};
    void set(int i, bool on) {  // on a mask that starts empty
        if (on) words[static_cast<std::size_t>(i / 64)] |= std::uint64_t{1} << (i % 64);
    }
    bool operator<(const Mask& other) const { return words < other.words; }
};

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
            Mask mask;
            for (int y = 0; y < 16; ++y) {
                const unsigned bits = font.rows[code][y];
                for (int x = 0; x < 8; ++x) mask.set(y * 9 + x, (bits >> (7 - x)) & 1);
                mask.set(y * 9 + 8, code >= 192 && code <= 223 && (bits & 1));
                if (cursor && y >= 14)
                    for (int x = 0; x < 9; ++x) mask.set(y * 9 + x, true);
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

// Prints the reading of one capture. The picture is placed as the window
// places it: at the largest whole scale that fits (at least 1), centred, and
// in a window smaller than the picture from its top left (or its top, or
// its left) on; cells not wholly in the capture are outside, read as '?'.
bool print_reading(const Image& image, const std::map<Mask, Reading>& masks) {
    const int scale = std::max(1, std::min(image.width / 720, image.height / 400));
    const int left = std::max(0, (image.width - 720 * scale) / 2);
    const int top = std::max(0, (image.height - 400 * scale) / 2);
    const char* hex = "0123456789abcdef";
    std::vector<std::string> text(25), fg(25), bg(25);
    std::string unmatched;
    int unmatched_count = 0, outside_count = 0;
    int cursor_row = 0, cursor_column = 0;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            if (left + (column + 1) * 9 * scale > image.width || top + (row + 1) * 16 * scale > image.height) {
                ++outside_count;
                text[row] += '?';
                fg[row] += '?';
                bg[row] += '?';
                continue;
            }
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
                    Mask mask;
                    for (int i = 0; i < 9 * 16; ++i) mask.set(i, colour[i] == on);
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
                // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly)
                // on the optimised " " + std::to_string(...) chain.
                unmatched += ' ';
                unmatched += std::to_string(row + 1);
                unmatched += ',';
                unmatched += std::to_string(column + 1);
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
    std::printf("outside %d\n", outside_count);
    return true;
}

// A window that is gone (its program ended) makes the grab fail, which
// is read as "unreadable", rather than end the reader.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// Follows window `id` on $DISPLAY: a reading for every line on stdin.
int follow(const char* id, const std::map<Mask, Reading>& masks) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "window_reader: no X display\n");
        return 2;
    }
    XSetErrorHandler(ignore_x_error);
    const Window window = static_cast<Window>(std::strtoul(id, nullptr, 0));
    Image image;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!grab_window(display, window, image) || !print_reading(image, masks)) std::printf("unreadable\n");
        std::printf("end\n");
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool following = argc == 3 && std::string(argv[1]) == "--window";
    if (argc != 2 && !following) {
        std::fprintf(stderr, "usage: window_reader CAPTURE.ppm | window_reader --window ID\n");
        return 2;
    }
    std::string error;
    const auto font = zwerpel::render::load_font(zwerpel::render::default_font_path(), &error);
    if (!font) {
        std::fprintf(stderr, "window_reader: %s\n", error.c_str());
        return 2;
    }
    const auto masks = glyph_masks(*font);
    if (following) return follow(argv[2], masks);
    Image image;
    if (!read_ppm(argv[1], image)) {
        std::fprintf(stderr, "window_reader: %s is not a PPM capture\n", argv[1]);
        return 2;
    }
    return print_reading(image, masks) ? 0 : 2;
}
