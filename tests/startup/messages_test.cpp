// What start-up's messages let through to the terminal.
#include <gtest/gtest.h>

#include <string>

#include "console/printable.hpp"
#include "startup/messages.hpp"

namespace zwerpel::startup {
namespace {

using namespace std::string_literals;

TEST(Printable, WritesOutEveryByteATerminalCouldActOnAndKeepsLetters) {
    const struct {
        std::string raw;
        std::string shown;
    } cases[] = {
        {"\x1b]0;PWNED\a\x1b[2J", R"(\e]0;PWNED\a\e[2J)"},
        {"tab\tline\nback\rform\fv\vbs\b", R"(tab\tline\nback\rform\fv\vbs\b)"},
        {"a\\nb", R"(a\\nb)"},  // a backslash of the name cannot pass for an escape
        {"\x01\x1f\x7f"s + '\0' + "x", R"(\x01\x1f\x7f\x00x)"},
        {"beïnvloeden ╔═╗ ☺ 𝄞", "beïnvloeden ╔═╗ ☺ 𝄞"},
        {"\xc2\x9b" "2J \xc2\x85", R"(\xc2\x9b2J \xc2\x85)"},           // C1 controls (CSI, NEL) in UTF-8
        {"\x9b" "2J \xe9t\xe9", R"(\x9b2J \xe9t\xe9)"},                  // a lone C1 byte, Latin-1 letters
        {"\xc0\xaf \xed\xa0\x80 \xe2\x82 \xf5\x80\x80\x80", R"(\xc0\xaf \xed\xa0\x80 \xe2\x82 \xf5\x80\x80\x80)"},
        {"\xc2\xa0", "\xc2\xa0"},                                        // U+00A0, the first after C1
    };
    for (const auto& c : cases) EXPECT_EQ(printable(c.raw), c.shown) << c.shown;
    EXPECT_EQ(in_quotes("\x1b[2J"), R"("\e[2J")");
}

TEST(BoxLines, EachPartOnALineOfItsOwnAndNoLineWiderThanTheBox) {
    const std::string path = "/usr/lib/games/zwerpel/een/heel/lange/map/die/niet/op/een/regel/past/zwerpel-window.so";
    std::string letters;  // 32 characters, 64 bytes
    for (int i = 0; i < 32; ++i) letters += "\u00ef";
    const struct {
        std::string line;
        std::string shown;
    } cases[] = {
        {"zwerpel: er is geen beeldscherm", "zwerpel: er is geen beeldscherm"},
        {"zwerpel: kan niet; start het opnieuw; of niet", "zwerpel: kan niet;\nstart het opnieuw;\nof niet"},
        {"zwerpel: kan het venster niet laden: " + path +
             " is beschadigd of onvolledig (geen volledige bibliotheek voor deze computer); installeer zwerpel opnieuw",
         "zwerpel: kan het venster niet laden:\n" + path +
             "\nis beschadigd of onvolledig (geen volledige bibliotheek voor\ndeze computer);\n"
             "installeer zwerpel opnieuw"},
        // Characters are counted, not bytes: 32 + 1 + 31 fill one line.
        {letters + " abcdefghijklmnopqrstuvwxyz12345", letters + " abcdefghijklmnopqrstuvwxyz12345"},
    };
    for (const auto& c : cases) EXPECT_EQ(box_lines(c.line), c.shown) << c.line;
}

}  // namespace
}  // namespace zwerpel::startup
