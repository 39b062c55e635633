/*
 * Builds the texts start-up shows when something fails. in_quotes and reason supply pieces that
 * callers put into a one-line message, which say writes to stderr. box_lines lays such a line out
 * for a message box instead: it cuts the line at each "; " and lets add_part wrap every piece by
 * its width in characters.
 */
#include "startup/messages.hpp"

#include <cerrno>
#include <cstdio>

#include "console/printable.hpp"

namespace zwerpel::startup {

// Appended piece by piece: GCC 12 warns wrongly (-Wrestrict) about the
// operator+ form at -O3.
std::string in_quotes(std::string_view text) {
    std::string quoted = "\"";
    quoted += printable(text);
    quoted += '"';
    return quoted;
}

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

namespace {

// Characters, not bytes: UTF-8's continuation bytes are not counted.
std::size_t columns(std::string_view text) {
    std::size_t n = 0;
    // The top two bits of a continuation byte are 10: "é" is C3 A9, and A9 & C0 is 80, so only C3
    // is counted.
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// `part` broken between words into lines of at most kBoxColumns.
void add_part(std::string& text, std::string_view part) {
    std::size_t width = 0;
    while (!part.empty()) {
        const std::size_t space = part.find(' ');
        const std::string_view word = part.substr(0, space);
        part = space == std::string_view::npos ? std::string_view{} : part.substr(space + 1);
        // The 1 is the space before the word: at width 60 a word of three fits exactly (64) and
        // one of four starts a new line. Testing width > 0 keeps an overlong first word from
        // leaving an empty line above it.
        if (width > 0 && width + 1 + columns(word) > kBoxColumns) {
            text += '\n';
            width = 0;
        } else if (width > 0) {
            text += ' ';
            ++width;
        }
        text += word;
        width += columns(word);
    }
}

}  // namespace

std::string box_lines(const std::string& line) {
    std::string text;
    std::string_view rest(line);
    for (;;) {
        const std::size_t end = rest.find("; ");
        // end + 1 keeps the semicolon and leaves out the space, so "a; b" becomes "a;" and "b".
        add_part(text, rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1));
        if (end == std::string_view::npos) return text;
        text += '\n';
        rest.remove_prefix(end + 2);
    }
}

}  // namespace zwerpel::startup
