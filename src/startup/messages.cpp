#include "startup/messages.hpp"

#include <cerrno>
#include <cstdio>

namespace zwerpel::startup {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void put_hex(std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

// The letter of a C escape for a control byte, or 0 when it has none.
char escape_letter(unsigned char byte) {
    switch (byte) {
        case '\a': return 'a';
        case '\b': return 'b';
        case '\t': return 't';
        case '\n': return 'n';
        case '\v': return 'v';
        case '\f': return 'f';
        case '\r': return 'r';
        case 0x1b: return 'e';
        case '\\': return '\\';
        default: return 0;
    }
}

// The length of the well-formed UTF-8 sequence of a printable character at
// the start of `text`, or 0 when its first byte does not begin one.
std::size_t utf8_letter_length(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
    if (length == 0 || lead > 0xf4 || text.size() < length) return 0;
    char32_t code = lead & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xc0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3f);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool usable = code >= smallest[length] && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
    return usable && code >= 0xa0 ? length : 0;  // U+0080-U+009F are the C1 controls
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text[0]);
        std::size_t taken = 1;
        if (const char letter = escape_letter(byte); letter != 0) {
            out += '\\';
            out += letter;
        } else if (byte < 0x20 || byte == 0x7f) {
            put_hex(out, byte);
        } else if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else if ((taken = utf8_letter_length(text)) != 0) {
            out.append(text.substr(0, taken));
        } else {
            taken = 1;
            put_hex(out, byte);
        }
        text.remove_prefix(taken);
    }
    return out;
}

std::string in_quotes(std::string_view text) { return "\"" + printable(text) + "\""; }

std::string reason(int error_code) {
    switch (error_code) {
        case ENOENT: return "bestaat niet";
        case ENOTDIR: return "is geen map";
        case EACCES:
        case EPERM: return "geen toegang";
        case EROFS: return "alleen te lezen";
        case ENOSPC:
        case EDQUOT: return "de schijf is vol";
        case ENAMETOOLONG: return "de naam is te lang";
        case ELOOP: return "te veel verwijzingen";
        case EIO: return "lees- of schrijffout";
        case EEXIST: return "bestaat al, maar is geen map";
        default: return "fout " + std::to_string(error_code);
    }
}

void say(const std::string& line) { std::fprintf(stderr, "zwerpel: %s\n", line.c_str()); }

}  // namespace zwerpel::startup
