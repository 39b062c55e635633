// The instructions screen, drawn over the main menu.
#include <string>
#include <vector>

#include "frontend/instructions.hpp"
#include "frontend/menu.hpp"
#include "program/state.hpp"
#include "support/fixture.hpp"

namespace zwerpel::testing {
namespace {

class InstructionsTest : public HeadlessTest {
protected:
    // The screen the menu leaves when "2" was typed ahead.
    void SetUp() override {
        // The key has to be queued before main_menu runs, since the menu reads it to return. The
        // snapshot is taken afterwards, so the tests can tell which cells show_instructions
        // changed.
        HeadlessTest::SetUp();
        headless::type("2", 0);
        main_menu();
        menu_screen = Screen;
    }

    ScreenModel menu_screen;
};

// A row of the screen as text: `text` from column 7, blanks elsewhere.
std::string row_at_7(const std::string& text) {
    // Counts characters, not bytes, by skipping UTF-8 continuation bytes: "beïnvloeden" is 12
    // bytes but 11 glyphs. The 6 blanks in front and 74 minus the glyphs behind make 80 columns,
    // so a text may have at most 74 glyphs; more would turn the negative count into a huge size.
    int glyphs = 0;
    for (const char ch : text) glyphs += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return std::string(6, ' ') + text + std::string(static_cast<std::size_t>(74 - glyphs), ' ');
}

TEST_F(InstructionsTest, TheTextsStandRowByRowUnderTheMenusStars) {
    // Entry i belongs to screen row i + 7, so the 18 entries fill rows 7 to 24. An added or
    // removed line shifts the ones after it and the loop bounds below.
    const std::vector<std::string> rows = {
        "",
        "INSTRUKTIES",
        "",
        "Op het scherm ziet U een speelveld, dat gevuld is met puntjes.",
        "Op dit veld beweegt zich een slang, die de puntjes opeet.",
        "Op het scherm zijn ook een aantal schuine stuitvlakken aangebracht,",
        "waartegen de slang stuit, waardoor deze van richting verandert.",
        "U kunt de vlakken van richting veranderen met de toetsen 1 t/m 9,",
        "0 en -. Elke toets bestuurt alle vlakken op de aangegeven regel.",
        "Op deze manier kunt U de baan van de slang beïnvloeden.",
        "Op het scherm beweegt zich ook nog een monster, dat de slang bij",
        "aanraking doodt, waarna de beurt voorbij is.",
        "Dit monster stuit op dezelfde manier als de slang.",
        "Als alle puntjes opgegeten zijn, verdient U 1000 punten bonus!",
        "De slang krijgt 5 beurten, om zoveel mogelijk puntjes op te eten.",
        "U kunt het spel tussentijds afbreken met de ESCAPE-toets.",
        "",
        "Druk op een toets",
    };
    // show_instructions returns only on a key; without this one it would end in OutOfKeys.
    headless::press("x", tick_start_ns(10));

    show_instructions();

    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= kColumns; ++c) EXPECT_EQ(Screen.at(r, c), menu_screen.at(r, c)) << r << "," << c;
    for (int r = 7; r <= 24; ++r) {
        EXPECT_EQ(headless::row_text(r), rows[r - 7].empty() ? std::string(80, ' ') : row_at_7(rows[r - 7]))
            << "row " << r;
        // Texts in white; columns 1-79 around them blanked in light grey.
        for (int c = 1; c <= 79; ++c) {
            const Cell& cell = Screen.at(r, c);
            // Blanks between columns 7 and 73, where the widest text ends, may have either
            // foreground, so only their background is checked. Glyphs must be white (15) and the
            // blanks in the margins light grey (7).
            if (cell.code != 32 || c < 7 || c > 73) {
                EXPECT_EQ(cell.fg, cell.code == 32 ? 7 : 15) << r << "," << c;
            }
            EXPECT_EQ(cell.bg, 0);
        }
        EXPECT_EQ(Screen.at(r, 80), menu_screen.at(r, 80)) << "column 80 is not touched, row " << r;
    }
    for (int c = 1; c <= kColumns; ++c) EXPECT_EQ(Screen.at(25, c), menu_screen.at(25, c)) << "row 25, " << c;
    // The ï is the 46th character of its line, which puts it in column 7 + 45 = 52.
    EXPECT_EQ(Screen.at(16, 52).code, 139) << "the ï of beïnvloeden";
    EXPECT_EQ(Screen.fg, 15);
    EXPECT_FALSE(Screen.cursor_visible);
}

TEST_F(InstructionsTest, AnyKeyReturnsAndOnlyThatKeyIsTaken) {
    // The buffer is not emptied first: a key typed ahead ends the screen at
    // once, and the one behind it stays for the menu.
    const std::vector<KeyString> keys = {"x", " ", "\r", "1", KeyString(1, '\x1b'), extended_key(scan::Left),
                                         extended_key(scan::F1)};
    for (const KeyString& key : keys) {
        SCOPED_TRACE(static_cast<int>(key.back()));
        headless::press(key);
        // The second key is the probe: inkey must still find it afterwards, which also leaves the
        // buffer empty for the next round.
        headless::press("z");
        show_instructions();
        EXPECT_EQ(inkey(), "z");
        EXPECT_EQ(headless::text_at(8, 7, 11), "INSTRUKTIES");
    }
}

TEST_F(InstructionsTest, WithoutAKeyTheScreenKeepsWaiting) {
    // With nothing scripted the wait ends in OutOfKeys, and the screen drawn before it can still
    // be read.
    EXPECT_THROW(show_instructions(), headless::OutOfKeys);
    EXPECT_EQ(headless::text_at(24, 7, 17), "Druk op een toets");
}

}  // namespace
}  // namespace zwerpel::testing
