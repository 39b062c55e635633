#include "console/printable.hpp"

#include "console/utf8.hpp"

namespace zwerpel {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void put_hex(std::string& out, std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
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

// Whether the character decoded from the front of `text` may stand as it is:
// well-formed (the decoder's replacement stands for ill-formed bytes unless
// the text spells U+FFFD itself) and past the C1 controls.
bool shown_as_is(const utf8::Decoded& decoded, std::string_view text) {
    if (decoded.code_point < 0xA0) return false;
    return decoded.code_point != utf8::kReplacement || text.substr(0, decoded.length) == "\xEF\xBF\xBD";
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
            put_hex(out, text.substr(0, 1));
        } else if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else {
            const utf8::Decoded decoded = utf8::decode_first(text);
            taken = decoded.length;
            if (shown_as_is(decoded, text)) {
                out.append(text.substr(0, taken));
            } else {
                put_hex(out, text.substr(0, taken));
            }
        }
        text.remove_prefix(taken);
    }
    return out;
}

}  // namespace zwerpel
