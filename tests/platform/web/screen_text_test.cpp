// The screen's text for assistive technology, read from the screens the
// program really presents under the headless platform: its lines, and what
// is announced over a whole session, once per change and not per frame.
#include "platform/web/screen_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/entry.hpp"
#include "platform/headless/headless.hpp"
#include "support/work_dir.hpp"

namespace zwerpel::web {
namespace {

constexpr std::int64_t kSecond = 1'000'000'000;

struct Stop {};

bool contains(const std::vector<std::string>& said, const std::string& text) {
    for (const std::string& one : said)
        if (one.find(text) != std::string::npos) return true;
    return false;
}

std::string joined(const std::vector<std::string>& said) {
    std::ostringstream out;
    for (const std::string& one : said) out << "[" << one << "] ";
    return out.str();
}

// A session as a player meets it: the title, the menu, a game played to its
// end (a row key every 20 s of play, so that no snake loops for ever), the
// name "AB" typed, and the table; every announcement in order, and the number
// of screens presented.
struct Session {
    std::vector<std::string> said;
    std::vector<std::string> lines;  // the screen's lines at each announcement
    int presents = 0;
};

Session play_session() {
    testing::ScopedWorkDir work;
    testing::write_file("ZWERPEL.HS", std::string(114, '\0'));
    headless::reset(10 * 3600 * kSecond);
    headless::press(" ", headless::now() + 2 * kSecond);
    headless::press("1", headless::now() + 3 * kSecond);
    Session session;
    Announcer announcer;
    std::int64_t next_row_key = headless::now() + 20 * kSecond;
    int row_key = 0;
    bool over = false, named = false;
    headless::on_present([&](const ScreenModel& screen) {
        ++session.presents;
        const std::string text = announcer.next(screen);
        if (!text.empty()) {
            session.said.push_back(text);
            session.lines.push_back(screen_lines(screen));
        }
        if (text.find("Spel over") != std::string::npos) over = true;
        if (text.find("Druk op een toets") != std::string::npos && over && !named) headless::press(" ");
        if (screen.cursor_visible && !named) {
            named = true;
            headless::type("AB");
            headless::press("\r");
        }
        if (named && !screen.cursor_visible && text.find("HOOGSTE SCORES") != std::string::npos) throw Stop{};
        if (!over && headless::now() >= next_row_key) {
            headless::press(std::string(1, "1234567890-"[row_key++ % 11]));
            next_row_key += 20 * kSecond;
        }
    });
    try {
        run_program();
    } catch (const Stop&) {
    }
    headless::on_present(nullptr);
    return session;
}

TEST(ScreenText, TheLinesAreTheScreensGlyphsWithoutTrailingBlanks) {
    ScreenModel screen;
    screen.at(1, 1).code = 1;    // the monster's face
    screen.at(1, 3).code = 201;  // ╔
    screen.at(2, 80).code = 'x';
    screen.at(3, 5).code = 0;  // shows as a blank
    const std::string lines = screen_lines(screen);
    std::vector<std::string> rows;
    std::istringstream in(lines);
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    ASSERT_EQ(std::count(lines.begin(), lines.end(), '\n'), 24);
    EXPECT_EQ(rows[0], "\u263A \u2554");
    EXPECT_EQ(rows[1], std::string(79, ' ') + "x");
    EXPECT_EQ(rows[2], "");
}

TEST(ScreenText, ASessionIsAnnouncedOnceAtEachChangeThatMatters) {
    const Session session = play_session();
    const auto& said = session.said;
    ASSERT_FALSE(said.empty());
    EXPECT_TRUE(contains(said, "Druk op de spatiebalk")) << joined(said);
    EXPECT_TRUE(contains(said,
                         "HOOFDMENU. 1. Zwerpel spelen. 2. Instrukties. 3. Hoogste scores bekijken. "
                         "9. Einde programma. Maak Uw keuze"))
        << joined(said);
    // Each turn's start: the status line with the new turn, dots and score.
    for (const char* turn : {"Beurt : 1 Puntjes :", "Beurt : 2 Puntjes :", "Beurt : 5 Puntjes :"})
        EXPECT_TRUE(contains(said, turn)) << turn << " in " << joined(said);
    EXPECT_TRUE(contains(said, "Spel over")) << joined(said);
    // The name as it is typed, on its table line.
    EXPECT_TRUE(contains(said, "1. A ")) << joined(said);
    EXPECT_TRUE(contains(said, "1. AB ")) << joined(said);
    EXPECT_TRUE(contains(said, "HOOGSTE SCORES. 1. AB")) << joined(said);
    // Not every frame: a game of five turns presents thousands of screens,
    // and says a few dozen things.
    EXPECT_GT(session.presents, 1000);
    EXPECT_LT(said.size(), 60u) << joined(said);
    // No drawing glyph is read out.
    for (const std::string& one : said) EXPECT_EQ(one.find("\u2550"), std::string::npos) << one;
}

TEST(ScreenText, TheInstructionsAreReadAsOneText) {
    headless::reset(10 * 3600 * kSecond);
    headless::press(" ", headless::now() + 2 * kSecond);
    headless::press("2", headless::now() + 3 * kSecond);
    Announcer announcer;
    std::vector<std::string> said;
    headless::on_present([&](const ScreenModel& screen) {
        if (const std::string text = announcer.next(screen); !text.empty()) said.push_back(text);
    });
    try {
        run_program();
    } catch (const headless::OutOfKeys&) {
    }
    headless::on_present(nullptr);
    EXPECT_TRUE(contains(said,
                         "INSTRUKTIES. Op het scherm ziet U een speelveld, dat gevuld is met puntjes. Op dit veld "
                         "beweegt zich een slang, die de puntjes opeet."))
        << joined(said);
    EXPECT_TRUE(contains(said, "afbreken met de ESCAPE-toets. Druk op een toets")) << joined(said);
}

TEST(ScreenText, AnUnchangedScreenSaysNothingMore) {
    ScreenModel menu;
    const std::string heading = "HOOFDMENU";
    for (std::size_t i = 0; i < heading.size(); ++i)
        menu.at(11, 33 + static_cast<int>(i)).code = static_cast<unsigned char>(heading[i]);
    Announcer announcer;
    EXPECT_EQ(announcer.next(menu), "HOOFDMENU");
    EXPECT_EQ(announcer.next(menu), "");
    menu.at(15, 40).code = '*';  // a twinkling star
    EXPECT_EQ(announcer.next(menu), "");
}

}  // namespace
}  // namespace zwerpel::web
