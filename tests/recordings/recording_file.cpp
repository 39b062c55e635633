// The text form of a recording: one item a line, inputs first, then what the
// session did; kept screens as the rows that changed since the kept screen
// before (glyph rows to read, attribute rows in hex).
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "console/cp437.hpp"
#include "support/recording.hpp"

namespace zwerpel::testing {
namespace {

// Each line must start with '#', as read_recording skips such lines and would take any other as an
// item.
constexpr const char* kHeader =
    "# A stored recording of the whole program under the headless platform's virtual clock.\n"
    "# Inputs: the clock tick at start-up, ZWERPEL.HS (hex, or none), keys at clock ticks from\n"
    "# the start ('after' keys count from the end of the game, 'play' keys were found by\n"
    "# steering the snake; a text is typed one key per character). What the session did:\n"
    "# every frame that showed or sounded something new (tick:digest~Hz/units of its tones),\n"
    "# and whole screens (every 1000th frame and the last frame of each screen, as the rows\n"
    "# changed since the screen before). The recordings test replays it and names the first\n"
    "# tick and the cells that differ. After a change of behaviour that is meant, rewrite all\n"
    "# recordings with\n"
    "#     cmake --build build-test --target refresh_recordings\n"
    "# and read the diff before committing it.\n";

std::string hex(const std::string& bytes) {
    std::string out;
    char pair[3];
    // The bytes are taken as unsigned so that %02x gives two digits. A negative char would widen
    // to eight and not fit in `pair`.
    for (const unsigned char byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        out += pair;
    }
    return out;
}

std::string unhex(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

// read_key maps these three words back to the same values, so a change here needs the same change
// there and in read_input.
const char* when_word(ScriptedKey::When when) {
    return when == ScriptedKey::When::At ? "key" : when == ScriptedKey::When::AfterGame ? "after" : "play";
}

// A screen row as its glyphs, when each glyph reads back as its code.
std::optional<std::string> glyph_row(const ScreenModel& screen, int row) {
    std::string codes;
    for (int column = 1; column <= kColumns; ++column) codes += static_cast<char>(screen.at(row, column).code);
    std::string text = cp437_to_utf8(codes);
    // A code whose glyph does not read back as the same code would be lost in the text form. No
    // value is returned then, and write_screen stores the row in hex instead.
    if (cp437(text) != codes) return std::nullopt;
    return text;
}

// A row's colours: a run of cells alike as "FB" or "FB*count" (F the
// foreground, B the background plus 8 when blinking, in hex), runs joined by ','.
std::string attribute_row(const ScreenModel& screen, int row) {
    std::string out;
    char run[16];
    for (int column = 1; column <= kColumns;) {
        const Cell& cell = screen.at(row, column);
        int count = 1;
        // A run grows while foreground, background and blinking all stay alike; the character
        // codes play no part.
        while (column + count <= kColumns && screen.at(row, column + count).fg == cell.fg &&
               screen.at(row, column + count).bg == cell.bg && screen.at(row, column + count).blink == cell.blink)
            ++count;
        // One cell of 7 on 0 gives "70", five of them "70*5". Colour 14 on 1, blinking, gives
        // "e9", since 1 | 8 is 9. The short format leaves `count` unused, which printf allows.
        std::snprintf(run, sizeof run, count > 1 ? "%x%x*%d" : "%x%x", cell.fg & 15, (cell.bg & 7) | (cell.blink ? 8 : 0),
                      count);
        out += (out.empty() ? "" : ",") + std::string(run);
        column += count;
    }
    return out;
}

void write_screen(std::ostream& out, const Checkpoint& kept, const ScreenModel& before) {
    out << "screen " << kept.frame << " cursor " << kept.screen.row << " " << kept.screen.column << " "
        << kept.screen.cursor_visible << "\n";
    for (int row = 1; row <= kRows; ++row) {
        // Rows are compared as whole cells, so a change of colour alone also writes the row, both
        // its codes and its attributes.
        if (kept.screen.cells[row - 1] == before.cells[row - 1]) continue;
        std::string codes;
        for (int column = 1; column <= kColumns; ++column) codes += static_cast<char>(kept.screen.at(row, column).code);
        // The '|' marks the end of the row, so that blanks at its end can be seen.
        // read_screen_line takes one '|' off again, and a '|' that belongs to the screen itself
        // stays.
        if (const auto glyphs = glyph_row(kept.screen, row))
            out << "g " << row << " " << *glyphs << "|\n";
        else
            out << "c " << row << " " << hex(codes) << "\n";
        out << "a " << row << " " << attribute_row(kept.screen, row) << "\n";
    }
}

void write_frames(std::ostream& out, const std::vector<RecordedFrame>& frames) {
    out << "frames " << frames.size() << "\n";
    char text[32];
    for (std::size_t i = 0; i < frames.size(); ++i) {
        std::snprintf(text, sizeof text, "%lld:%08x", static_cast<long long>(frames[i].tick), frames[i].digest);
        // Eight frames go on a line, and the last frame ends its line whatever its place. The
        // tones follow the digest directly, as their text brings its own '~'.
        out << text << frames[i].tones << (i % 8 == 7 || i + 1 == frames.size() ? "\n" : " ");
    }
}

void read_attribute_row(ScreenModel& screen, int row, const std::string& text) {
    std::istringstream runs(text);
    int column = 1;
    for (std::string run; std::getline(runs, run, ',');) {
        // Both digits must be there before they are cut out below; a shorter run is refused with
        // its text in the message.
        if (run.size() < 2) throw std::runtime_error("not a colour run: " + run);
        const int fg = std::stoi(run.substr(0, 1), nullptr, 16), rest = std::stoi(run.substr(1, 1), nullptr, 16);
        // A run without "*count" stands for one cell. "e9*5" sets five cells to foreground 14,
        // background 1 (9 & 7) and blinking (9 & 8).
        const int count = run.size() > 3 && run[2] == '*' ? std::stoi(run.substr(3)) : 1;
        // A run that reaches past the last column is cut there, which keeps `column` within the
        // row.
        for (int i = 0; i < count && column <= kColumns; ++i, ++column) {
            Cell& cell = screen.at(row, column);
            cell.fg = static_cast<std::uint8_t>(fg);
            cell.bg = static_cast<std::uint8_t>(rest & 7);
            cell.blink = (rest & 8) != 0;
        }
    }
    // After a full row `column` stands one past the last cell. A lower value means the runs
    // covered too few cells, and the message says how many they did cover.
    if (column != kColumns + 1) throw std::runtime_error("colours for " + std::to_string(column - 1) + " cells");
}

void read_screen_row(ScreenModel& screen, char kind, int row, const std::string& text) {
    // The row number comes straight from the file and is checked before it is used to reach a
    // cell.
    if (row < 1 || row > kRows) throw std::runtime_error("no screen row " + std::to_string(row));
    // An 'a' line sets colours and leaves the codes alone, while 'g' and 'c' lines do the
    // opposite. The two lines written for a row therefore complete each other.
    if (kind == 'a') return read_attribute_row(screen, row, text);
    const std::string codes = kind == 'g' ? cp437(text) : unhex(text);
    // The length is checked in bytes after decoding, one per cell, so the loop below can index
    // `codes` for each column.
    if (codes.size() != kColumns) throw std::runtime_error("a screen row of " + std::to_string(codes.size()));
    for (int column = 1; column <= kColumns; ++column)
        screen.at(row, column).code = static_cast<std::uint8_t>(codes[column - 1]);
}

void read_frame(SessionResult& result, const std::string& word) {
    RecordedFrame frame;
    const std::size_t colon = word.find(':');
    const std::size_t tilde = word.find('~');
    if (colon == std::string::npos) throw std::runtime_error("not a frame: " + word);
    frame.tick = std::stoll(word.substr(0, colon));
    // Taking eight digits stops the number before any tones: "120:0000ab12~440/2" gives tick 120,
    // digest 0xab12 and tones "~440/2".
    frame.digest = static_cast<std::uint32_t>(std::stoul(word.substr(colon + 1, 8), nullptr, 16));
    // The '~' stays in the stored text, since write_frames prints the tones without adding one.
    if (tilde != std::string::npos) frame.tones = word.substr(tilde);
    result.frames.push_back(frame);
}

ScriptedKey read_key(const std::string& word, const std::string& rest) {
    ScriptedKey key;
    key.when = word == "key" ? ScriptedKey::When::At : word == "after" ? ScriptedKey::When::AfterGame
                                                                     : ScriptedKey::When::Played;
    // The split is at the first space, so blanks inside the quoted key survive. With no space at
    // all the key text is empty, which unquote_key refuses, and the line fails as "not a key".
    const std::size_t space = rest.find(' ');
    key.tick = std::stoll(rest.substr(0, space));
    const auto text = unquote_key(space == std::string::npos ? "" : rest.substr(space + 1));
    if (!text) throw std::runtime_error("not a key");
    key.key = *text;
    return key;
}

// An input line into `recording`; false when `word` names no input.
bool read_input(Recording& recording, const std::string& word, const std::string& rest) {
    if (word == "title") {
        recording.title = rest;
    } else if (word == "start") {
        recording.start_tick = std::stoll(rest);
    } else if (word == "table") {
        // "none" leaves the table unset, meaning no file. An empty file is written as no digits at
        // all and reads back as a table that is set but empty.
        if (rest != "none") recording.table = unhex(rest);
    } else if (word == "steer") {
        recording.steer_boards = std::stoi(rest);
    } else if (word == "key" || word == "after" || word == "play") {
        recording.keys.push_back(read_key(word, rest));
    } else {
        return false;
    }
    return true;
}

// A line of kept screens into `expected`; `screen` is the kept screen being read.
void read_screen_line(SessionResult& expected, const std::string& word, const std::string& rest, ScreenModel& screen) {
    if (word == "screen") {
        std::istringstream fields(rest);
        std::string cursor;
        // A kept screen starts as a copy of the one before it, because the file lists only the
        // rows that changed. Rows without a line of their own carry over.
        Checkpoint kept{0, screen};
        fields >> kept.frame >> cursor >> kept.screen.row >> kept.screen.column >> kept.screen.cursor_visible;
        expected.checkpoints.push_back(kept);
        return;
    }
    // Row lines belong to the latest "screen" line, so one must have come first.
    if (expected.checkpoints.empty()) throw std::runtime_error("a screen row before 'screen'");
    const std::size_t space = rest.find(' ');
    ScreenModel& kept = expected.checkpoints.back().screen;
    std::string text = rest.substr(space + 1);
    if (word == "g" && !text.empty() && text.back() == '|') text.pop_back();
    read_screen_row(kept, word[0], std::stoi(rest.substr(0, space)), text);
    // The finished row goes back into `screen`, so the next "screen" line starts from this state,
    // just as the writer compares with the kept screen before.
    screen = kept;
}

// A line of what the session did into `expected`.
void read_result(SessionResult& expected, const std::string& word, const std::string& rest, ScreenModel& screen) {
    if (word == "end") {
        const std::size_t space = rest.find(' ');
        expected.end_tick = std::stoll(rest.substr(0, space));
        // The rest of the line is kept whole, so the text for the end may itself contain spaces.
        expected.end = rest.substr(space + 1);
    } else if (word == "boards") {
        expected.bonus_boards = std::stoi(rest);
    } else if (word == "file") {
        if (rest != "none") expected.file = unhex(rest);
    } else if (word == "screen" || word == "g" || word == "c" || word == "a") {
        read_screen_line(expected, word, rest, screen);
    } else if (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0]))) {
        read_frame(expected, word);
        std::istringstream others(rest);
        for (std::string more; others >> more;) read_frame(expected, more);
    } else if (word != "frames") {
        throw std::runtime_error("unknown item");
    }
}

}  // namespace

Recording read_recording(const std::string& path, bool inputs_only) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    Recording recording;
    // This must start out as the same default screen as `before` in write_recording, or rows left
    // out of the first kept screen would read back differently.
    ScreenModel screen;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Blank lines and comments count too, so the number in an error message is the line's
        // place in the file.
        ++number;
        if (line.empty() || line[0] == '#') continue;
        // This stream hides the file stream inside the loop body, while the loop's own condition
        // still reads from the file.
        std::istringstream in(line);
        std::string word, rest;
        in >> word;
        std::getline(in >> std::ws, rest);
        try {
            // Inputs are tried first, and what read_input does not know goes to read_result. With
            // `inputs_only` such lines are passed over unparsed, so even a malformed one raises no
            // error.
            if (!read_input(recording, word, rest) && !inputs_only) read_result(recording.expected, word, rest, screen);
        } catch (const std::exception& error) {
            // The parsers below know neither path nor line, so both are added here. This also
            // covers the exceptions std::stoi and its kin throw for text that is not a number.
            throw std::runtime_error(path + ":" + std::to_string(number) + ": " + error.what());
        }
    }
    return recording;
}

void write_recording(const std::string& path, const Recording& recording) {
    // The text is built in memory first, so the old file is emptied only once the new content is
    // complete.
    std::ostringstream out;
    const SessionResult& expected = recording.expected;
    out << kHeader << "title " << recording.title << "\nstart " << recording.start_tick << "\ntable "
        << (recording.table ? hex(*recording.table) : "none") << "\n";
    if (recording.steer_boards >= 0) out << "steer " << recording.steer_boards << "\n";
    for (const ScriptedKey& key : recording.keys)
        out << when_word(key.when) << " " << key.tick << " " << quote_key(key.key) << "\n";
    out << "end " << expected.end_tick << " " << expected.end << "\nboards " << expected.bonus_boards << "\nfile "
        << (expected.file ? hex(*expected.file) : "none") << "\n";
    write_frames(out, expected.frames);
    ScreenModel before;
    for (const Checkpoint& kept : expected.checkpoints) {
        write_screen(out, kept, before);
        // Each kept screen is written against the one before it, so their order matters: leaving
        // one out or moving it changes what the later ones read back as.
        before = kept.screen;
    }
    std::ofstream file(path, std::ios::trunc);
    file << out.str();
    if (!file) throw std::runtime_error(path + ": cannot be written");
}

std::string quote_key(const KeyString& key) {
    std::string out = "\"";
    char escape[8];
    for (const unsigned char ch : key) {
        // Quotes, backslashes and bytes outside printable ASCII become \x and two hex digits, so
        // Enter is written as "\x0d" with its quotes. A key thus stays on one line, and a quote
        // inside it cannot be taken for the end.
        if (ch >= 32 && ch < 127 && ch != '"' && ch != '\\') {
            out += static_cast<char>(ch);
        } else {
            std::snprintf(escape, sizeof escape, "\\x%02x", ch);
            out += escape;
        }
    }
    return out + "\"";
}

std::optional<KeyString> unquote_key(const std::string& text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
    KeyString key;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] != '\\') {
            key += text[i];
        } else if (i + 4 < text.size() && text[i + 1] == 'x') {
            key += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            // Three characters are skipped here and the loop's own step passes the fourth, which
            // completes the escape.
            i += 3;
        } else {
            return std::nullopt;
        }
    }
    return key;
}

}  // namespace zwerpel::testing
