// Writes the program's icon (render/icon.hpp: a few cells of a game drawn by
// the pixel renderer with the console font) as PNG files, by default of 16,
// 22, 24, 32, 48, 64, 128 and 256 pixels (the desktop's, data/icons/), or of the sizes
// given (192 and 512 for the browser page's, data/web-icons/); with
// --maskable the page's maskable ones, whose cells keep inside the circle a
// phone may cut them to.
//
//   make_icons OUTPUT_DIR [SIZE ...]               writes OUTPUT_DIR/NNxNN/zwerpel.png
//   make_icons --maskable OUTPUT_DIR [SIZE ...]    writes OUTPUT_DIR/NNxNN/zwerpel-maskable.png
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "render/font.hpp"
#include "render/icon.hpp"

namespace {

using namespace zwerpel;

// Appends v with its most significant byte first, the order PNG uses for its integers: 256 becomes
// 00 00 01 00.
void put_u32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

// Appends one PNG chunk: data length, type, data, checksum. `type` must point to at least four
// characters, since exactly four are copied.
void chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    // An index rather than a pointer, because the inserts below may reallocate out. It lies past
    // the length field, as the checksum covers type and data but not the length.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_u32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// An RGB PNG of `size` x `size` from 0xRRGGBB pixels.
std::vector<unsigned char> png(const std::vector<std::uint32_t>& pixels, int size) {
    // Each row takes one filter byte plus three bytes per pixel, so size 32 gives 32 * (1 + 96) =
    // 3104 bytes.
    std::vector<unsigned char> raw;
    for (int y = 0; y < size; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < size; ++x) {
            // Rows are stored top to bottom without padding, so pixels must hold at least size *
            // size entries.
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * size + x];
            raw.push_back(static_cast<unsigned char>(p >> 16));
            raw.push_back(static_cast<unsigned char>(p >> 8));
            raw.push_back(static_cast<unsigned char>(p));
        }
    }
    std::vector<unsigned char> packed(compressBound(static_cast<uLong>(raw.size())));
    // Goes in as the capacity of packed and comes back as the number of bytes used, to which
    // packed is then cut.
    uLongf packed_size = static_cast<uLongf>(packed.size());
    compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(packed_size);
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<unsigned char> header;
    put_u32(header, static_cast<std::uint32_t>(size));
    put_u32(header, static_cast<std::uint32_t>(size));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const bool maskable = argc > 1 && std::string(argv[1]) == "--maskable";
    if (maskable) {
        --argc;
        ++argv;
    }
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 1 || size > 4096) {
            std::fprintf(stderr, "make_icons: not a size: %s\n", argv[i]);
            return 2;
        }
        sizes.push_back(size);
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_icons [--maskable] OUTPUT_DIR [SIZE ...]\n");
        return 2;
    }
    if (sizes.empty()) sizes = {16, 22, 24, 32, 48, 64, 128, 256};
    std::string error;
    const auto font = render::load_font(render::default_font_path(), &error);
    if (!font) {
        std::fprintf(stderr, "make_icons: %s\n", error.c_str());
        return 1;
    }
    for (int size : sizes) {
        const std::filesystem::path dir = std::filesystem::path(argv[1]) / (std::to_string(size) + "x" + std::to_string(size));
        std::filesystem::create_directories(dir);
        const auto pixels = maskable ? render::maskable_icon_pixels(*font, size) : render::icon_pixels(*font, size);
        const auto bytes = png(pixels, size);
        std::ofstream(dir / (maskable ? "zwerpel-maskable.png" : "zwerpel.png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
