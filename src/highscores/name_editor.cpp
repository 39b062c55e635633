#include "highscores/name_editor.hpp"

#include "console/screen.hpp"

namespace zwerpel {

int read_key_code() {
    // Blocks on the keyboard instead of polling it, so a waiting name field
    // costs no processor time.
    for (;;) {
        wait_for_key();
        const KeyString key = inkey();
        if (key.size() == 1) return static_cast<unsigned char>(key[0]);
        if (key.size() >= 2) return -static_cast<int>(static_cast<unsigned char>(key[1]));
    }
}

namespace {

// What one call of edit_name keeps between keys. `pos` is 1-based.
struct Field {
    int max_length;
    std::string& text;
    int pos = 1;
    bool insert = false;
    bool first_key = true;
    bool changed = false;
    bool done = false;
};

void pad(std::string& text, int max_length) {
    if (static_cast<int>(text.size()) < max_length) text.resize(static_cast<std::size_t>(max_length), ' ');
}

void remove_at(std::string& text, int position) {
    if (position <= static_cast<int>(text.size())) text.erase(static_cast<std::size_t>(position - 1), 1);
}

void type_character(Field& f, int code) {
    // The first key of a call, when it is a character, starts a new name
    // instead of editing the old one.
    if (f.first_key) f.text.assign(static_cast<std::size_t>(f.max_length), ' ');
    const char ch = static_cast<char>(code);
    const auto at = static_cast<std::size_t>(f.pos - 1);
    if (f.insert) {
        f.text.insert(at, 1, ch);
        f.text.resize(static_cast<std::size_t>(f.max_length));  // the last character falls off
    } else {
        f.text[at] = ch;
    }
    if (f.pos < f.max_length) ++f.pos;
    f.changed = true;
}

void move_to_end(Field& f) {
    f.pos = f.max_length;
    while (f.pos > 0 && f.text[static_cast<std::size_t>(f.pos - 1)] == ' ') --f.pos;
    if (f.pos < f.max_length) ++f.pos;
}

// Closes the field when exit_keys allows the key (one of exitkey's bits).
void exit_if_allowed(Field& f, int exit_keys, int exit_bit) {
    if ((exit_keys & exit_bit) != 0) f.done = true;
}

// A key with a character code.
void handle_character(Field& f, int code, int exit_keys) {
    if (code >= 32) {
        type_character(f, code);
        return;
    }
    switch (code) {
        case ascii::Enter:
        case ascii::Esc:  // keeps the changes, as Enter does
            f.done = true;
            break;
        case ascii::CtrlY:
            f.text.assign(1, ' ');  // assign(count, char) sidesteps a false -Wrestrict of GCC 12 at -O2
            f.pos = 1;
            f.changed = true;
            break;
        case ascii::Backspace:
            if (f.pos > 1) {
                remove_at(f.text, f.pos - 1);
                --f.pos;
                f.changed = true;
            }
            break;
        case ascii::Tab:
            exit_if_allowed(f, exit_keys, exitkey::Tabs);
            break;
        default:
            break;
    }
}

// A key without a character code, by its scan code.
void handle_scan_code(Field& f, int scan_code, int exit_keys) {
    if (scan_code >= scan::F1 && scan_code <= scan::F10) {
        exit_if_allowed(f, exit_keys, exitkey::F1 << (scan_code - scan::F1));
        return;
    }
    switch (scan_code) {
        case scan::Insert:
            f.insert = !f.insert;
            break;
        case scan::Home:
            f.pos = 1;
            break;
        case scan::End:
            move_to_end(f);
            break;
        case scan::Delete:
            remove_at(f.text, f.pos);
            f.changed = true;
            break;
        case scan::Left:
            if (f.pos > 1) --f.pos;
            break;
        case scan::Right:
            if (f.pos < f.max_length) ++f.pos;
            break;
        case scan::Up:
        case scan::Down:
            exit_if_allowed(f, exit_keys, exitkey::UpDown);
            break;
        case scan::PageUp:
        case scan::PageDown:
            exit_if_allowed(f, exit_keys, exitkey::PageUpDown);
            break;
        case scan::ShiftTab:
            exit_if_allowed(f, exit_keys, exitkey::Tabs);
            break;
        default:
            break;
    }
}

// `code` as read_key_code returns it.
void handle_key(Field& f, int code, int exit_keys) {
    if (code < 0) handle_scan_code(f, -code, exit_keys);
    else handle_character(f, code, exit_keys);
}

void draw_field(int row, int column, const std::string& text) {
    print_at(row, column, text);
    print_newline();
}

}  // namespace

void edit_name(int row, int column, int max_length, std::string& text, int& last_key, int exit_keys) {
    if (max_length < 1) max_length = 1;  // a field has room for at least the cursor
    Field f{max_length, text};
    pad(text, max_length);  // a longer text is kept whole
    draw_field(row, column, text);
    // The only place where the cursor is shown: it marks where the next
    // character goes.
    locate(row, column + f.pos - 1, 1);
    int code = 0;
    do {
        f.changed = false;
        f.done = false;
        code = read_key_code();
        handle_key(f, code, exit_keys);
        f.first_key = false;
        if (f.changed) {
            pad(text, max_length);
            draw_field(row, column, text);
        }
        locate(row, column + f.pos - 1, 1);
    } while (!f.done);
    pad(text, max_length);
    last_key = code;
}

}  // namespace zwerpel
