// Which glyphs the terminal gets for the locale the user chose.
#include <gtest/gtest.h>
#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/terminal/locale.hpp"

namespace zwerpel::terminal {
namespace {

struct LocaleCase {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    GlyphMode expected;
};

void set_or_unset(const char* name, const char* value) {
    if (value == nullptr) unsetenv(name);
    else setenv(name, value, 1);
}

// Neither nl_NL.ISO-8859-1 nor xx_XX.UTF-8 need exist on the machine: the
// name the user gave decides what the terminal speaks.
TEST(ChooseLocale, AnExplicitEightBitLocaleGetsStandInsAndNoChoiceGetsUtf8) {
    const LocaleCase cases[] = {
        {nullptr, nullptr, nullptr, GlyphMode::Unicode},
        {nullptr, nullptr, "C", GlyphMode::Unicode},
        {"POSIX", nullptr, nullptr, GlyphMode::Unicode},
        {"", "", "", GlyphMode::Unicode},
        {"C.UTF-8", nullptr, nullptr, GlyphMode::Unicode},
        {nullptr, nullptr, "xx_XX.UTF-8", GlyphMode::Unicode},
        {nullptr, nullptr, "nl_NL.ISO-8859-1", GlyphMode::Ascii},
        {nullptr, nullptr, "nl_NL@euro", GlyphMode::Ascii},
        {"", nullptr, "de_DE.ISO-8859-15", GlyphMode::Ascii},
        {nullptr, "nl_NL.ISO-8859-1", "C.UTF-8", GlyphMode::Ascii},
        {nullptr, "C.UTF-8", "nl_NL.ISO-8859-1", GlyphMode::Unicode},
        {"C", nullptr, "nl_NL.ISO-8859-1", GlyphMode::Unicode},
    };
    for (const LocaleCase& c : cases) {
        set_or_unset("LC_ALL", c.lc_all);
        set_or_unset("LC_CTYPE", c.lc_ctype);
        set_or_unset("LANG", c.lang);
        const std::string what = std::string("LC_ALL=") + (c.lc_all ? c.lc_all : "(unset)") +
                                 " LC_CTYPE=" + (c.lc_ctype ? c.lc_ctype : "(unset)") +
                                 " LANG=" + (c.lang ? c.lang : "(unset)");
        const GlyphMode mode = choose_locale();
        EXPECT_EQ(mode, c.expected) << what;
        // Unicode glyphs go out as UTF-8 only when the locale in force says UTF-8.
        if (mode == GlyphMode::Unicode) {
            EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8") << what;
        }
        std::setlocale(LC_ALL, "C");
    }
}

}  // namespace
}  // namespace zwerpel::terminal
