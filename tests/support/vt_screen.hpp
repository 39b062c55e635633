// A small terminal for the tests: it interprets the escape sequences the
// platform sends (absolute and relative cursor moves, backspace, carriage
// return, colours and their resets, clear, insert) and keeps the cells,
// so a test can check what a person would see.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace zwerpel::testing {

// Bytes go in through feed, and a state that outlives the call routes each one to plain text, an
// escape, a control sequence or a charset choice. Text ends in print, which stamps the current pen
// onto the cell under the cursor and moves on; control sequences move the cursor, change the pen
// or edit cells. The accessors then expose the grid, the cursor and counters of side effects such
// as scrolling. Coordinates are 0-based here, while the sequences count from 1.
struct VtCell {
    std::string glyph = " ";
    int fg = -1;  // ANSI colour 0-15, -1 the terminal's default
    int bg = -1;
    bool bold = false;
    bool blink = false;
};

class VtScreen {
public:
    VtScreen(int rows, int columns, bool auto_margins = true, bool newline_glitch = true)
        : rows_(rows), columns_(columns), am_(auto_margins), xenl_(newline_glitch),
          cells_(static_cast<std::size_t>(rows * columns)) {}

    // The parser state is kept between calls, so an escape sequence or a UTF-8 character may be
    // split over two feeds.
    void feed(std::string_view bytes) {
        for (const char ch : bytes) take(static_cast<unsigned char>(ch));
    }

    // Cells lie row after row: with 80 columns, row 2, column 5 is index 165. The caller must keep
    // both within the screen.
    const VtCell& at(int row, int column) const { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }
    VtCell& at(int row, int column) { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }
    // The glyphs of one row (0-based), as UTF-8.
    std::string row_text(int row) const {
        std::string out;
        for (int c = 0; c < columns_; ++c) out += at(row, c).glyph;
        return out;
    }
    // The foreground as seen: with 8 colours, bold makes it bright.
    int seen_fg(int row, int column) const {
        // Bold lifts 4 to 12; 12 stays 12, and the default -1 stays -1.
        const VtCell& cell = at(row, column);
        return cell.fg >= 0 && cell.fg < 8 && cell.bold ? cell.fg + 8 : cell.fg;
    }
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    int cursor_row() const { return row_; }
    int cursor_column() const { return column_; }
    bool cursor_visible() const { return cursor_visible_; }
    bool alternate_screen() const { return alternate_; }
    int scrolls() const { return scrolls_; }
    const std::vector<std::string>& window_requests() const { return window_requests_; }

private:
    void take(unsigned char ch) {
        if (state_ == State::Escape) return escape(ch);
        if (state_ == State::Csi) return csi(ch);
        if (state_ == State::Charset) {
            // Swallows the byte that names the charset; otherwise the B of "ESC ( B" would be
            // printed as a letter.
            state_ = State::Text;
            return;
        }
        if (utf8_left_ > 0) {
            utf8_ += static_cast<char>(ch);
            if (--utf8_left_ == 0) print(utf8_);
            return;
        }
        if (ch == 0x1b) {
            state_ = State::Escape;
        } else if (ch == '\r') {
            column_ = 0;
            pending_wrap_ = false;
        } else if (ch == '\b') {
            if (column_ > 0) --column_;
            pending_wrap_ = false;
        } else if (ch == '\n') {
            line_feed();
        } else if (ch >= 0xC0) {
            utf8_ = std::string(1, static_cast<char>(ch));
            // Counts the continuation bytes still to come: the lead byte 0xE2 of a box-drawing
            // character leaves 2, and print gets all three bytes as one glyph.
            utf8_left_ = ch >= 0xF0 ? 3 : ch >= 0xE0 ? 2 : 1;
        } else if (ch >= 32) {
            print(std::string(1, static_cast<char>(ch)));
        }
        // Other control codes (SI, BEL) change nothing we check.
    }

    void escape(unsigned char ch) {
        if (ch == '[') {
            state_ = State::Csi;
            params_.clear();
        } else if (ch == '(' || ch == ')') {
            state_ = State::Charset;
        } else {
            state_ = State::Text;  // ESC = and ESC > (keypad modes), ESC 7/8 ...
        }
    }

    void csi(unsigned char ch) {
        // Bytes below 0x40 are parameters, separators or the '?' mark; the first byte from 0x40 up
        // ends the sequence and selects the action.
        if (ch < 0x40) {
            params_ += static_cast<char>(ch);
            return;
        }
        state_ = State::Text;
        const bool is_private = !params_.empty() && params_[0] == '?';
        std::vector<int> n;
        std::string number;
        for (const char p : is_private ? params_.substr(1) : params_) {
            if (p == ';') {
                // An absent number is stored as -1 so that arg can put in the default of each
                // command: "ESC [ H" goes to row 0, column 0, and "ESC [ 5;10 H" to row 4, column
                // 9.
                n.push_back(number.empty() ? -1 : std::stoi(number));
                number.clear();
            } else if (p >= '0' && p <= '9') {
                number += p;
            }
        }
        n.push_back(number.empty() ? -1 : std::stoi(number));
        auto arg = [&](std::size_t i, int fallback) { return i < n.size() && n[i] >= 0 ? n[i] : fallback; };
        // Private modes return before the switch, so their h and l are not mistaken for the insert
        // mode handled there.
        if (is_private) {
            for (const int mode : n) {
                if (mode == 25) cursor_visible_ = ch == 'h';
                if (mode == 7) am_ = ch == 'h';
                // Just a flag: the cells are not swapped for a second screen.
                if (mode == 1049) alternate_ = ch == 'h';
            }
            return;
        }
        switch (ch) {
            case 'H':
                row_ = std::min(arg(0, 1), rows_) - 1;
                column_ = std::min(arg(1, 1), columns_) - 1;
                pending_wrap_ = false;
                break;
            case 'C':
                column_ = std::min(column_ + arg(0, 1), columns_ - 1);
                pending_wrap_ = false;
                break;
            case 'D':
                column_ = std::max(column_ - arg(0, 1), 0);
                pending_wrap_ = false;
                break;
            case 'A':
                row_ = std::max(row_ - arg(0, 1), 0);
                pending_wrap_ = false;
                break;
            case 'B':
                row_ = std::min(row_ + arg(0, 1), rows_ - 1);
                pending_wrap_ = false;
                break;
            case 'd':
                row_ = std::min(arg(0, 1), rows_) - 1;
                pending_wrap_ = false;
                break;
            case 'G':
                column_ = std::min(arg(0, 1), columns_) - 1;
                pending_wrap_ = false;
                break;
            case 'J':
                // Clears without moving the cursor, so a sender that wants it home must also send
                // a cursor move.
                if (arg(0, 0) == 2)
                    for (auto& cell : cells_) cell = blank();
                break;
            case '@':
                insert_blanks(arg(0, 1));
                break;
            case 'h':
            case 'l':
                if (arg(0, 0) == 4) insert_mode_ = ch == 'h';
                break;
            case 'm':
                sgr(n);
                break;
            case 't':
                window_requests_.push_back(params_);
                break;
            default:
                break;
        }
    }

    void sgr(const std::vector<int>& n) {
        for (std::size_t i = 0; i < n.size(); ++i) {
            // A missing number counts as 0, so a bare "ESC [ m" resets the pen.
            const int p = n[i] < 0 ? 0 : n[i];
            if (p == 0) pen_ = VtCell{};
            else if (p == 1) pen_.bold = true;
            else if (p == 5) pen_.blink = true;
            else if (p == 22) pen_.bold = false;
            else if (p == 25) pen_.blink = false;
            else if (p >= 30 && p <= 37) pen_.fg = p - 30;
            else if (p == 39) pen_.fg = -1;
            else if (p >= 40 && p <= 47) pen_.bg = p - 40;
            else if (p == 49) pen_.bg = -1;
            else if (p >= 90 && p <= 97) pen_.fg = p - 90 + 8;
            else if (p >= 100 && p <= 107) pen_.bg = p - 100 + 8;
            else if ((p == 38 || p == 48) && i + 2 < n.size() && n[i + 1] == 5) {
                (p == 38 ? pen_.fg : pen_.bg) = n[i + 2];
                // Skips the 5 and the colour number, which would otherwise be read as codes
                // themselves: the 5 would switch blink on.
                i += 2;
            }
        }
    }

    VtCell blank() const {
        VtCell cell;
        cell.bg = pen_.bg;  // erasing fills with the current background
        return cell;
    }

    void insert_blanks(int count) {
        for (int k = 0; k < count; ++k) {
            // Copies from the right edge leftwards, so each cell is read before it is overwritten.
            // The row's last cell drops off, and the cursor stays put.
            for (int c = columns_ - 1; c > column_; --c) at(row_, c) = at(row_, c - 1);
            at(row_, column_) = blank();
        }
    }

    void line_feed() {
        if (++row_ >= rows_) {
            row_ = rows_ - 1;
            // Drops the top row and appends a default one at the bottom, which keeps the grid's
            // size. The column is left alone.
            cells_.erase(cells_.begin(), cells_.begin() + columns_);
            cells_.resize(static_cast<std::size_t>(rows_ * columns_));
            ++scrolls_;
        }
    }

    void print(const std::string& glyph) {
        // The wrap put off by a glyph in the last column happens now, before anything is drawn. A
        // carriage return, backspace or cursor move in between cancels it.
        if (pending_wrap_) {
            pending_wrap_ = false;
            column_ = 0;
            line_feed();
        }
        // Must come before the cell is written, since it shifts the cell under the cursor to the
        // right.
        if (insert_mode_) insert_blanks(1);
        VtCell cell = pen_;
        cell.glyph = glyph;
        at(row_, column_) = cell;
        // In the last column there are three outcomes: without auto margins the cursor stays and
        // the next glyph overwrites this one; with the newline glitch the wrap waits; otherwise it
        // wraps at once, so filling the bottom right cell scrolls the screen.
        if (column_ < columns_ - 1) {
            ++column_;
        } else if (am_) {
            if (xenl_) {
                pending_wrap_ = true;
            } else {
                column_ = 0;
                line_feed();
            }
        }
    }

    enum class State { Text, Escape, Csi, Charset };
    int rows_, columns_;
    bool am_, xenl_;
    std::vector<VtCell> cells_;
    State state_ = State::Text;
    std::string params_;
    std::string utf8_;
    int utf8_left_ = 0;
    VtCell pen_;
    int row_ = 0, column_ = 0;
    // True only while the cursor stands in the last column.
    bool pending_wrap_ = false;
    bool insert_mode_ = false;
    bool cursor_visible_ = true;
    bool alternate_ = false;
    int scrolls_ = 0;
    std::vector<std::string> window_requests_;
};

}  // namespace zwerpel::testing
