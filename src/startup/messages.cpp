/*
 * Builds the pieces of start-up's error lines and prints them. in_quotes passes outside text
 * through printable before it is quoted, and say adds nothing of the kind, so callers quote such
 * text first.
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
        // Keeps the number, so an error without its own wording can still be looked up.
        default: return "fout " + std::to_string(error_code);
    }
}

// The line is an argument, not the format, so a percent sign in a folder name prints as it is.
void say(const std::string& line) { std::fprintf(stderr, "zwerpel: %s\n", line.c_str()); }

}  // namespace zwerpel::startup
