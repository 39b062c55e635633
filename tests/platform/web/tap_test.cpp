// Taps on the picture as keys, read from the screens the program really
// draws (run under the headless platform up to the moment the screen shows).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "frontend/entry.hpp"
#include "platform/headless/headless.hpp"
#include "platform/web/keymap.hpp"
#include "support/key_text.hpp"

namespace zwerpel::web {
namespace {

using testing::key_text;

constexpr std::int64_t kSecond = 1'000'000'000;

struct Stop {};

// The screen shown `seconds` after the start, with `keys` pressed one
// second apart from second 2 on (a screen that waits for a key holds).
ScreenModel screen_after(const std::string& keys, double seconds) {
    headless::reset(9 * 3600 * kSecond);
    const std::int64_t start = headless::now();
    for (std::size_t i = 0; i < keys.size(); ++i) headless::press(KeyString(1, keys[i]), start + (2 + static_cast<std::int64_t>(i)) * kSecond);
    ScreenModel last;
    headless::on_present([&](const ScreenModel& screen) {
        if (headless::now() - start > static_cast<std::int64_t>(seconds * kSecond)) throw Stop{};
        last = screen;
    });
    try {
        run_program();
    } catch (const Stop&) {
    } catch (const headless::OutOfKeys&) {
    } catch (const headless::ProgramEnded&) {
    }
    headless::on_present(nullptr);
    return last;
}

struct TapCase {
    int row, column;
    std::optional<KeyString> key;
};

void expect_taps(const ScreenModel& screen, const std::vector<TapCase>& cases, const char* what) {
    for (const TapCase& c : cases)
        EXPECT_EQ(key_text(key_for_tap(screen, c.row, c.column)), key_text(c.key))
            << what << ": tap on row " << c.row << ", column " << c.column;
}

TEST(KeyForTap, AGameRowAndItsLabelsGiveThatRowsKey) {
    const ScreenModel game = screen_after(" 1", 6);  // the menu's 1 at second 3
    expect_taps(game, {
        {6, 40, "1"}, {6, 8, "1"}, {6, 70, "1"}, {6, 5, "1"}, {6, 73, "1"},
        {14, 30, "9"}, {15, 11, "0"}, {16, 67, "-"}, {16, 8, "-"}, {10, 45, "5"},
        // The ring's rows, the frame beyond the box, the status and title.
        {5, 40, std::nullopt}, {17, 40, std::nullopt}, {6, 4, std::nullopt}, {6, 74, std::nullopt},
        {22, 30, std::nullopt}, {1, 10, std::nullopt}, {25, 40, std::nullopt},
    }, "game");
}

TEST(KeyForTap, MenuLinesTitleAndKeyWaits) {
    expect_taps(screen_after("", 3), {{24, 35, " "}, {12, 40, " "}, {1, 1, " "}, {25, 40, "\x1b"}}, "title");
    expect_taps(screen_after(" ", 4), {
        {14, 30, "1"}, {14, 60, "1"}, {15, 35, "2"}, {16, 50, "3"}, {17, 31, "9"},
        {11, 35, std::nullopt}, {13, 30, std::nullopt}, {20, 35, std::nullopt}, {6, 40, std::nullopt},
    }, "menu");
    expect_taps(screen_after(" 2", 5), {{12, 20, " "}, {24, 8, " "}, {3, 3, " "}}, "instructions");
    // No table in the test's folder: the file-error box, which also waits.
    expect_taps(screen_after(" 3", 5), {{16, 40, " "}, {2, 70, " "}}, "file-error box");
}

TEST(KeyForTap, NothingWhileTheNameEditorShowsItsCursor) {
    ScreenModel screen = screen_after(" 1", 6);
    screen.cursor_visible = true;
    EXPECT_EQ(key_text(key_for_tap(screen, 6, 40)), key_text(std::nullopt));
}

TEST(KeyForTap, CellsOutsideTheScreenAreNoKeys) {
    const ScreenModel game = screen_after(" 1", 6);
    expect_taps(game, {{0, 40, std::nullopt}, {26, 40, std::nullopt}, {6, 0, std::nullopt}, {6, 81, std::nullopt}}, "off screen");
}

}  // namespace
}  // namespace zwerpel::web
