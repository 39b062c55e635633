#include "console/utf8.hpp"

namespace zwerpel::utf8 {

namespace {

// What a lead byte starts: the sequence's length, the lead's value bits and
// the range of its first continuation byte (the later ones are 80-BF). The
// narrower first ranges of E0, ED, F0 and F4 shut out the overlong forms,
// the surrogates and everything above U+10FFFF.
struct Lead {
    std::size_t length;
    char32_t bits;
    unsigned char low, high;
};

Lead lead_of(unsigned char byte) {
    if (byte < 0x80) return {1, byte, 0, 0};
    if (byte < 0xC2) return {0, 0, 0, 0};
    if (byte < 0xE0) return {2, byte & 0x1Fu, 0x80, 0xBF};
    if (byte == 0xE0) return {3, 0, 0xA0, 0xBF};
    if (byte == 0xED) return {3, 0x0D, 0x80, 0x9F};
    if (byte < 0xF0) return {3, byte & 0x0Fu, 0x80, 0xBF};
    if (byte == 0xF0) return {4, 0, 0x90, 0xBF};
    if (byte < 0xF4) return {4, byte & 0x07u, 0x80, 0xBF};
    if (byte == 0xF4) return {4, 4, 0x80, 0x8F};
    return {0, 0, 0, 0};
}

}  // namespace

Decoded decode_first(std::string_view text) {
    const Lead lead = lead_of(static_cast<unsigned char>(text[0]));
    if (lead.length == 0) return {kReplacement, 1};
    char32_t code_point = lead.bits;
    for (std::size_t i = 1; i < lead.length; ++i) {
        const unsigned char low = i == 1 ? lead.low : 0x80;
        const unsigned char high = i == 1 ? lead.high : 0xBF;
        if (i >= text.size()) return {kReplacement, i};
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < low || byte > high) return {kReplacement, i};
        code_point = code_point << 6 | (byte & 0x3Fu);
    }
    return {code_point, lead.length};
}

std::u32string decode(std::string_view text) {
    std::u32string out;
    while (!text.empty()) {
        const Decoded next = decode_first(text);
        out += next.code_point;
        text.remove_prefix(next.length);
    }
    return out;
}

void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace zwerpel::utf8
