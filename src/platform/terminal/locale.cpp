#include "platform/terminal/locale.hpp"

#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zwerpel::terminal {

namespace {

bool locale_is_utf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The locale that decides the character set: LC_ALL, else LC_CTYPE, else
// LANG, the first one set and not empty.
std::string ctype_locale_name() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

bool names_utf8(std::string name) {
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos;
}

bool user_chose_other_charset() {
    const std::string name = ctype_locale_name();
    if (name.empty() || name == "C" || name == "POSIX") return false;
    return !names_utf8(name);
}

}  // namespace

GlyphMode choose_locale() {
    std::setlocale(LC_ALL, "");
    // Only the character set matters here; numbers keep the C format
    // whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    if (locale_is_utf8()) return GlyphMode::Unicode;
    // A locale the user chose that names another character set means a
    // terminal in that set: it gets the ASCII stand-ins. Without a choice
    // (unset, C or POSIX), or with a UTF-8 locale this machine lacks, the
    // terminal is taken to be UTF-8, as terminals are nowadays.
    if (user_chose_other_charset()) {
        std::setlocale(LC_CTYPE, "");
        return GlyphMode::Ascii;
    }
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
        if (std::setlocale(LC_CTYPE, name) != nullptr && locale_is_utf8()) return GlyphMode::Unicode;
    }
    std::setlocale(LC_CTYPE, "");
    return GlyphMode::Ascii;
}

}  // namespace zwerpel::terminal
