// The game's rules for drive/steer.py, taken from the program
// itself under the headless platform, so the driver never keeps a copy.
//
//   rules_probe rules      prints the board's geometry, codes, deflector cells,
//                          row keys, start cells, turning rule and star rows
//                          as one JSON object
//   rules_probe simulate   answers one request per line on stdin:
//       HORIZON FLIPS SNAKE SDIR MONSTER MDIR FIELD
//     FLIPS: rows to flip first, "r,r,..." or "-"; SNAKE: cells head first,
//     "c,r;c,r;..."; SDIR, MDIR: "dc,dr"; MONSTER: "c,r"; FIELD: the rest of
//     the line, 57 x 13 cells row by row, each '.', ' ', '/' or '\'.
//     It plays up to HORIZON ticks of the program's own game_tick and answers
//     "contact TICK DOTS" or "none DOTS" (DOTS: dots eaten).
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "console/screen.hpp"
#include "console/timing.hpp"
#include "game/deflectors.hpp"
#include "game/monster.hpp"
#include "game/playfield.hpp"
#include "game/snake.hpp"
#include "game/turns.hpp"
#include "highscores/stars.hpp"
#include "platform/headless/headless.hpp"

namespace {

using namespace zwerpel;

void fresh_machine() {
    headless::reset();
    init_screen();
}

std::string pair(int a, int b) {
    std::ostringstream out;
    out << '[' << a << ", " << b << ']';
    return out.str();
}

// The key that flips `row`: every printable key is pressed on a fresh board
// and the row whose deflectors turned is noted.
std::string row_key(int row) {
    for (int key = 33; key < 127; ++key) {
        fresh_machine();
        build_board();
        const PlayfieldGrid before = Playfield;
        headless::press(std::string(1, static_cast<char>(key)));
        handle_keys();
        const int column = DeflectorTable[row][1];
        if (Playfield[column][row] != before[column][row]) return std::string(1, static_cast<char>(key));
    }
    return "";
}

void print_rules() {
    std::ostringstream out;
    out << "{\n  \"field\": " << pair(kFieldColumns, kFieldRows) << ",\n";
    fresh_machine();
    locate_cell({1, 1});
    out << "  \"screen_of_first_cell\": " << pair(Screen.row, Screen.column) << ",\n";
    out << "  \"codes\": {\"dot\": " << kDot << ", \"empty\": " << kEmpty << ", \"slash\": " << kSlash
        << ", \"backslash\": " << kBackslash << "},\n";

    out << "  \"table\": {";
    for (int row = kFirstKeyRow; row <= kLastKeyRow; ++row) {
        out << (row == kFirstKeyRow ? "" : ", ") << '"' << row << "\": [";
        const char* separator = "";
        for (int slot = 1; slot <= kSlotsPerRow; ++slot) {
            if (DeflectorTable[row][slot] == 0) continue;
            out << separator << DeflectorTable[row][slot];
            separator = ", ";
        }
        out << ']';
    }
    out << "},\n  \"row_keys\": {";
    for (int row = kFirstKeyRow; row <= kLastKeyRow; ++row)
        out << (row == kFirstKeyRow ? "" : ", ") << '"' << row << "\": \"" << row_key(row) << '"';

    // Every cell a new board gives a slant: the ring and the table.
    fresh_machine();
    build_board();
    out << "},\n  \"deflector_cells\": [";
    const char* separator = "";
    for (int column = 1; column <= kFieldColumns; ++column)
        for (int row = 1; row <= kFieldRows; ++row)
            if (is_deflector(Playfield[column][row])) {
                out << separator << pair(column, row);
                separator = ", ";
            }
    const SnakeState snake;
    const MonsterState monster;
    out << "],\n  \"snake_start\": " << pair(snake.head.column, snake.head.row)
        << ",\n  \"snake_direction\": " << pair(snake.direction.column, snake.direction.row)
        << ",\n  \"monster_start\": " << pair(monster.cell.column, monster.cell.row)
        << ",\n  \"monster_direction\": " << pair(monster.direction.column, monster.direction.row) << ",\n";

    out << "  \"deflect\": [";
    separator = "";
    for (const Direction d : {kRight, kLeft, kDown, kUp})
        for (const int slant : {int{kSlash}, int{kBackslash}}) {
            const Direction turned = deflect(d, slant);
            out << separator << '[' << d.column << ", " << d.row << ", " << slant << ", " << turned.column << ", "
                << turned.row << ']';
            separator = ", ";
        }

    fresh_machine();
    draw_star_background();
    out << "],\n  \"star_rows\": [";
    for (int row = 1; row <= 6; ++row) out << (row == 1 ? "" : ", ") << '"' << headless::row_text(row) << '"';
    out << "]\n}\n";
    std::fputs(out.str().c_str(), stdout);
}

Position cell_of(const std::string& text) {
    int c = 0, r = 0;
    std::sscanf(text.c_str(), "%d,%d", &c, &r);
    return {static_cast<std::int16_t>(c), static_cast<std::int16_t>(r)};
}

std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, by);)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// One request: the board, the movers and the flips as the driver sees them,
// then the program's ticks.
std::string simulate(const std::string& line) {
    std::istringstream in(line);
    int horizon = 0;
    std::string flips, snake, sdir, monster, mdir;
    in >> horizon >> flips >> snake >> sdir >> monster >> mdir;
    std::string field;
    std::getline(in, field);
    if (!field.empty() && field[0] == ' ') field.erase(0, 1);
    if (static_cast<int>(field.size()) != kFieldColumns * kFieldRows) return "error: a field of " + std::to_string(field.size()) + " cells";

    fresh_machine();
    int dots = 0;
    for (int row = 1; row <= kFieldRows; ++row)
        for (int column = 1; column <= kFieldColumns; ++column) {
            const char ch = field[static_cast<std::size_t>((row - 1) * kFieldColumns + column - 1)];
            Playfield[column][row] = ch == '.' ? kDot : ch == '/' ? kSlash : ch == '\\' ? kBackslash : kEmpty;
            dots += ch == '.';
        }
    DotsLeft = static_cast<std::int16_t>(dots);
    const std::vector<std::string> cells = split(snake, ';');
    if (cells.empty()) return "error no snake";
    Snake = SnakeState{};
    for (std::size_t i = 0; i < cells.size() && i < 5; ++i) {
        const Position cell = cell_of(cells[i]);
        if (i == 0)
            Snake.head = cell;
        else
            Snake.body[i] = cell;
        // A deflector the snake lies on is marked, as the game marks it.
        if (is_deflector(field_at(cell))) field_at(cell) = static_cast<std::int16_t>(-field_at(cell));
    }
    const Position sd = cell_of(sdir), md = cell_of(mdir);
    Snake.direction = {sd.column, sd.row};
    Monster.cell = cell_of(monster);
    Monster.previous = Monster.cell;
    Monster.direction = {md.column, md.row};
    if (flips != "-")
        for (const std::string& row : split(flips, ',')) flip_row(std::stoi(row));

    for (int tick = 1; tick <= horizon; ++tick) {
        if (game_tick()) {
            if (DotsLeft <= 0) break;  // the board was cleared: no contact
            return "contact " + std::to_string(tick) + " " + std::to_string(dots - DotsLeft);
        }
    }
    return "none " + std::to_string(dots - DotsLeft);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "rules") {
        print_rules();
        return 0;
    }
    if (mode == "simulate") {
        for (std::string line; std::getline(std::cin, line);) std::cout << simulate(line) << std::endl;
        return 0;
    }
    std::fprintf(stderr, "usage: rules_probe rules | simulate\n");
    return 2;
}
