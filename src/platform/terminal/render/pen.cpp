/*
 * Turns one pen into another as terminal bytes, and prices that change without writing it. A
 * caller gets the pen a cell needs from target, then hands the old and new pens to write or cost.
 * The constructor picks one of two ways for good: non-empty fg_params_ means joined SGR
 * parameters, empty means the terminal's own strings. Both functions branch on that same test, and
 * their arithmetic must stay in step, since the search for the cheapest drawing order relies on
 * cost matching what write sends.
 */
#include "platform/terminal/render/pen.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/terminal/render/glyphs.hpp"

namespace zwerpel::terminal {

namespace {

// The parameters of a sequence ESC [ params m, or nothing when it has
// another form.
bool sgr_params(const std::string& s, std::string& params) {
    if (s.size() < 4 || s.compare(0, 2, "\033[") != 0 || s.back() != 'm') return false;
    params = s.substr(2, s.size() - 3);
    // Digits and semicolons only, so that the text can be joined with other parameters inside one
    // sequence.
    for (const char ch : params)
        if ((ch < '0' || ch > '9') && ch != ';') return false;
    return !params.empty();
}

// Whether the terminal's reset is an ANSI one (perhaps with a character
// set selection, which nothing here changes).
bool ansi_reset(const std::string& sgr0) {
    return sgr0.find("\033[m") != std::string::npos || sgr0.find("\033[0m") != std::string::npos;
}

}  // namespace

// The pointer is kept, not copied: the capabilities must outlive this writer.
PenWriter::PenWriter(const TermCaps* caps, bool blink_attribute) : caps_(caps), blink_attribute_(blink_attribute) {
    // write_ansi sends 0, 1 and 5 as literals, so the terminal's own strings must mean the same.
    // Blink is not checked when cells never get it.
    if (!ansi_reset(caps->sgr0) || caps->bold != "\033[1m" || (blink_attribute && caps->blink != "\033[5m")) return;
    // Parsed into locals first: one colour of another form leaves both members empty, never half
    // filled.
    std::vector<std::string> fg(16), bg(8);
    for (int i = 0; i < 16; ++i)
        if (!sgr_params(caps->fg[static_cast<std::size_t>(i)], fg[static_cast<std::size_t>(i)])) return;
    for (int i = 0; i < 8; ++i)
        if (!sgr_params(caps->bg[static_cast<std::size_t>(i)], bg[static_cast<std::size_t>(i)])) return;
    fg_params_ = std::move(fg);
    bg_params_ = std::move(bg);
}

bool PenWriter::same_fg(int a, int b) const {
    // Two indexes can share one sequence, and switching between them then sends nothing. The
    // default, -1, equals only itself.
    return a == b || (a >= 0 && b >= 0 && caps_->fg[static_cast<std::size_t>(a)] == caps_->fg[static_cast<std::size_t>(b)]);
}

Pen PenWriter::target(const Pen& from, const Cell& cell) const {
    if (is_blank_glyph(cell.code)) {
        // From an unknown pen a blank starts at the defaults, which the reset that write then
        // sends makes true.
        Pen to = from.known ? from : Pen{true, -1, -1, false, false};
        to.bg = cell.bg;
        return to;
    }
    const bool bold = caps_->bright_is_bold && cell.fg >= 8;
    const bool blink = blink_attribute_ && cell.blink;
    return Pen{true, cell.fg, cell.bg, bold, blink};
}

bool PenWriter::draws(const Pen& from, const Cell& cell) const {
    if (!from.known || from.bg != cell.bg) return false;
    if (is_blank_glyph(cell.code)) return true;
    const Pen to = target(from, cell);
    return same_fg(from.fg, to.fg) && from.bold == to.bold && from.blink == to.blink;
}

void PenWriter::write(std::string& out, const Pen& from, const Pen& to) const {
    if (fg_params_.empty()) write_own(out, from, to);
    else write_ansi(out, from, to);
}

int PenWriter::cost(const Pen& from, const Pen& to) const {
    if (fg_params_.empty()) {
        int bytes = 0;
        own_sequences(from, to, [&bytes](const std::string& s) { bytes += static_cast<int>(s.size()); });
        return bytes;
    }
    // The length write_ansi's sequence has, counted without building it.
    auto length = [](const std::string& p) { return static_cast<int>(p.size()) + 1; };
    // Starts at 1 for the "0"; each later parameter counts one more for its semicolon.
    int reset = 1;
    if (to.fg >= 0) reset += length(fg_params_[static_cast<std::size_t>(to.fg)]);
    if (to.bg >= 0) reset += length(bg_params_[static_cast<std::size_t>(to.bg)]);
    reset += (to.bold ? 2 : 0) + (to.blink ? 2 : 0);
    if (!from.known) return 3 + reset;
    int change = 0;
    if (!same_fg(from.fg, to.fg)) change += to.fg < 0 ? 3 : length(fg_params_[static_cast<std::size_t>(to.fg)]);
    if (from.bg != to.bg) change += to.bg < 0 ? 3 : length(bg_params_[static_cast<std::size_t>(to.bg)]);
    if (from.bold != to.bold) change += to.bold ? 2 : 3;
    if (from.blink != to.blink) change += to.blink ? 2 : 3;
    if (change == 0) return 0;
    // ESC, [ and m make 3; the first change has no semicolon, hence the -1. Dropping bold and
    // blink while going to "37" on an unchanged "40": "37;22;25" is 8, "0;37;40" is 7, so the
    // result is 10.
    return 3 + std::min(change - 1, reset);
}

namespace {

// Up to five SGR parameters, joined by ';' when written.
struct Params {
    // Views, not copies: they point at literals or the writer's parameter strings. Five is the
    // reset with both colours, bold and blink.
    std::array<std::string_view, 5> part;
    int count = 0;
    int size = 0;  // of the joined text
    void add(std::string_view p) {
        size += static_cast<int>(p.size()) + (count > 0 ? 1 : 0);
        part[static_cast<std::size_t>(count++)] = p;
    }
    void append_to(std::string& out) const {
        for (int i = 0; i < count; ++i) {
            if (i > 0) out += ';';
            out += part[static_cast<std::size_t>(i)];
        }
    }
};

}  // namespace

// One SGR: the attributes that change, or a reset and every attribute of
// `to`, whichever is shorter.
void PenWriter::write_ansi(std::string& out, const Pen& from, const Pen& to) const {
    Params reset;
    reset.add("0");
    if (to.fg >= 0) reset.add(fg_params_[static_cast<std::size_t>(to.fg)]);
    if (to.bg >= 0) reset.add(bg_params_[static_cast<std::size_t>(to.bg)]);
    if (to.bold) reset.add("1");
    if (to.blink) reset.add("5");
    Params change;
    if (from.known) {
        // Views of the parameters themselves (a ?: of a literal and a string
        // would make a temporary copy).
        if (!same_fg(from.fg, to.fg)) {
            if (to.fg < 0) change.add("39");
            else change.add(fg_params_[static_cast<std::size_t>(to.fg)]);
        }
        if (from.bg != to.bg) {
            if (to.bg < 0) change.add("49");
            else change.add(bg_params_[static_cast<std::size_t>(to.bg)]);
        }
        if (from.bold != to.bold) change.add(to.bold ? "1" : "22");
        if (from.blink != to.blink) change.add(to.blink ? "5" : "25");
        if (change.count == 0) return;
    }
    // On a tie the change is sent; an unknown pen takes the reset.
    out += "\033[";
    (from.known && change.size <= reset.size ? change : reset).append_to(out);
    out += 'm';
}

// The terminal's own sequences; bold and blink can only be switched off by
// resetting everything.
template <class Add>
void PenWriter::own_sequences(const Pen& from, const Pen& to, Add add) const {
    Pen now = from;
    // The reset also drops the colours, so `now` becomes the defaults and the tests below send
    // again whatever is still wanted.
    if (!now.known || (now.bold && !to.bold) || (now.blink && !to.blink)) {
        add(caps_->sgr0);
        now = Pen{true, -1, -1, false, false};
    }
    if (to.bold && !now.bold) add(caps_->bold);
    if (to.blink && !now.blink) add(caps_->blink);
    // A default colour has no sequence here; only the reset above brings it back.
    if (!same_fg(now.fg, to.fg) && to.fg >= 0) add(caps_->fg[static_cast<std::size_t>(to.fg)]);
    if (now.bg != to.bg && to.bg >= 0) add(caps_->bg[static_cast<std::size_t>(to.bg)]);
}

void PenWriter::write_own(std::string& out, const Pen& from, const Pen& to) const {
    own_sequences(from, to, [&out](const std::string& s) { out += s; });
}

}  // namespace zwerpel::terminal
