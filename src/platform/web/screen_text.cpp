#include "platform/web/screen_text.hpp"

#include <string_view>
#include <vector>

#include "console/cp437.hpp"
#include "console/utf8.hpp"

namespace zwerpel::web {

namespace {

// Where the screens stand that the announcements read: the menu's and the
// tables' heading, the title's prompt, the game's status line and message
// box, and the field the snake runs on.
constexpr int kHeadingRow = 11;
constexpr int kPromptRow = 24;
constexpr int kStatusRow = 22;
constexpr int kMessageRow = 12;
constexpr int kMessageFirst = 29;
constexpr int kMessageLast = 49;
constexpr int kFieldTop = 5, kFieldBottom = 17, kFieldLeft = 11, kFieldRight = 67;
constexpr unsigned char kSnake = '@';
constexpr std::uint8_t kMessageColour = 15;  // white, blinking

bool shows(const ScreenModel& screen, int row, int column, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int c = column + static_cast<int>(i);
        if (c > kColumns || screen.at(row, c).code != static_cast<unsigned char>(text[i])) return false;
    }
    return true;
}

// Box-drawing and shading glyphs say nothing to a listener.
bool is_drawing(char32_t glyph) { return glyph >= 0x2500 && glyph <= 0x259F; }

// The words of columns first..last of `row`: drawing glyphs as blanks, runs
// of blanks as one, none at either end.
std::string words(const ScreenModel& screen, int row, int first = 1, int last = kColumns) {
    std::string out;
    bool blank = false;
    for (int column = first; column <= last; ++column) {
        const char32_t glyph = kCp437ToUnicode[screen.at(row, column).code];
        if (glyph == U' ' || glyph == 0 || is_drawing(glyph)) {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        utf8::append(out, glyph);
    }
    return out;
}

// The words of rows first..last, each row that has any as one sentence.
std::string sentences(const ScreenModel& screen, int first, int last) {
    std::string out;
    for (int row = first; row <= last; ++row) {
        const std::string line = words(screen, row);
        if (line.empty()) continue;
        if (!out.empty()) out += ". ";
        out += line;
    }
    return out;
}

// The words of rows first..last as one running text, as a page of prose
// is read: its lines joined by a blank.
std::string prose(const ScreenModel& screen, int first, int last) {
    std::string out;
    for (int row = first; row <= last; ++row) {
        const std::string line = words(screen, row);
        if (line.empty()) continue;
        if (!out.empty()) out += ' ';
        out += line;
    }
    return out;
}

bool snake_on_field(const ScreenModel& screen) {
    for (int row = kFieldTop; row <= kFieldBottom; ++row)
        for (int column = kFieldLeft; column <= kFieldRight; ++column)
            if (screen.at(row, column).code == kSnake) return true;
    return false;
}

bool in_game(const ScreenModel& screen) { return words(screen, kStatusRow).starts_with("Beurt :"); }

// The game's message, or nothing while the box does not show.
std::string message(const ScreenModel& screen) {
    if (!in_game(screen)) return {};
    const Cell& first = screen.at(kMessageRow, kMessageFirst);
    if (!first.blink || first.fg != kMessageColour) return {};
    return words(screen, kMessageRow, kMessageFirst, kMessageLast);
}

bool shows_menu(const ScreenModel& screen) { return shows(screen, kHeadingRow, 33, "HOOFDMENU"); }
// Which of the two high-score screens shows: the table's heading stands at
// column 31, the file-error box's at 32; 0 for neither.
int table_heading(const ScreenModel& screen) {
    for (const int column : {31, 32})
        if (shows(screen, kHeadingRow, column, "HOOGSTE SCORES")) return column;
    return 0;
}
bool shows_title(const ScreenModel& screen) { return shows(screen, kPromptRow, 30, "Druk op de spatiebalk"); }
// The instructions: their heading, their text and their prompt.
constexpr int kInstructionsHeading = 8, kInstructionsFirst = 10, kInstructionsLast = 22;
bool shows_instructions(const ScreenModel& screen) { return shows(screen, kInstructionsHeading, 7, "INSTRUKTIES"); }

// The editor's line: the row its cursor stands on.
std::string editor_line(const ScreenModel& screen) {
    return screen.cursor_visible ? words(screen, screen.row) : std::string();
}

void add(std::vector<std::string>& said, std::string text) {
    if (!text.empty()) said.push_back(std::move(text));
}

}  // namespace

std::string screen_lines(const ScreenModel& screen) {
    std::string out;
    for (int row = 1; row <= kRows; ++row) {
        std::string line;
        for (int column = 1; column <= kColumns; ++column) {
            const char32_t glyph = kCp437ToUnicode[screen.at(row, column).code];
            utf8::append(line, glyph == 0 ? U' ' : glyph);
        }
        line.erase(line.find_last_not_of(' ') + 1);
        if (row > 1) out += '\n';
        out += line;
    }
    return out;
}

std::string Announcer::next(const ScreenModel& screen) {
    static const ScreenModel kBlank{};
    const ScreenModel& before = have_last_ ? last_ : kBlank;
    std::vector<std::string> said;
    if (shows_title(screen) && !shows_title(before)) add(said, sentences(screen, kPromptRow, kRows));
    if (shows_menu(screen) && !shows_menu(before)) add(said, sentences(screen, kHeadingRow, 20));
    if (shows_instructions(screen) && !shows_instructions(before))
        add(said, words(screen, kInstructionsHeading) + ". " + prose(screen, kInstructionsFirst, kInstructionsLast) +
                      " " + words(screen, kPromptRow));
    // The table or the file-error box when it comes, and the table again
    // when the name editor on it has closed. Not at a twinkle's star.
    if (const int heading = table_heading(screen);
        heading != 0 && (heading != table_heading(before) || (before.cursor_visible && !screen.cursor_visible)))
        add(said, sentences(screen, kHeadingRow, 22));
    if (in_game(screen) && snake_on_field(screen) && !(in_game(before) && snake_on_field(before)))
        add(said, words(screen, kStatusRow));
    if (const std::string now = message(screen); now != message(before)) add(said, now);
    if (const std::string now = editor_line(screen); now != editor_line(before)) add(said, now);
    last_ = screen;
    have_last_ = true;
    std::string out;
    for (const std::string& one : said) out += (out.empty() ? "" : ". ") + one;
    return out;
}

}  // namespace zwerpel::web
