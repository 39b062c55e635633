#include "platform/terminal/display.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

#include "console/blink.hpp"
#include "platform/clock/clock.hpp"
#include "platform/terminal/capabilities.hpp"
#include "platform/terminal/output.hpp"
#include "platform/terminal/standstill.hpp"

namespace zwerpel::terminal::display {

namespace {

bool Active = false;
std::string Rmam;
// Made in place when the display opens: a Renderer holds a whole screen
// (11 KB), which a temporary would put on the stack first.
std::optional<Renderer> Drawing;
std::string Enter;
std::string Leave;
ScreenModel Last;  // the screen as last presented, for every redraw
bool HaveLast = false;
std::uint32_t ChangedRows = kAllRows;  // rows of Last changed since Drawing last drew it
bool Undrawn = false;            // Last is not on the terminal yet
std::int64_t UndrawnSince = 0;   // monotonic time it was remembered
bool DrawnOnce = false;          // some screen has been drawn since begin
bool LastBlinks = false;  // Last has blinking cells that the renderer blinks by hand
bool TooSmall = false;

bool blink_visible() { return blink::text_on_at(clock::monotonic_ns()); }

std::vector<std::string> small_notice(int rows, int columns) {
    return {"Maak het venster minstens 80 x 25 groot", "(nu " + std::to_string(columns) + " x " + std::to_string(rows) + ")"};
}

}  // namespace

void open(GlyphMode glyphs) {
    const std::string rmam = terminal_string("rmam");
    const std::string smam = terminal_string("smam");
    const bool autowrap_off = !rmam.empty() && !smam.empty();
    const TermCaps caps = load_caps(autowrap_off);
    Enter = terminal_string("smcup") + terminal_string("smkx") + (autowrap_off ? rmam : "");
    Leave = caps.sgr0 + caps.clear + caps.cnorm + (autowrap_off ? smam : "") + terminal_string("rmkx") +
            terminal_string("rmcup");
    Rmam = autowrap_off ? rmam : "";
    Drawing.emplace(caps, glyphs, kRows, kColumns);
    ChangedRows = kAllRows;
    LastBlinks = HaveLast && Drawing->emulates_blink() && blink::any_cell_blinks(Last);
}

void begin() {
    Active = true;
    DrawnOnce = false;
    output::write_all(Rmam);
    fit_to_size();
}

void close() {
    Active = false;
    if (TooSmall) standstill::release();
    TooSmall = false;
}

const std::string& enter_bytes() { return Enter; }
const std::string& leave_bytes() { return Leave; }

// Copies the rows that changed, which are noted for the renderer (it
// passes over the others), and what follows the cells.
void remember(const ScreenModel& screen) {
    for (int r = 0; r < kRows; ++r) {
        if (HaveLast && std::memcmp(Last.cells[r].data(), screen.cells[r].data(), sizeof screen.cells[r]) == 0) continue;
        Last.cells[r] = screen.cells[r];
        ChangedRows |= 1u << r;
    }
    static_assert(std::is_trivially_copyable_v<ScreenModel> && offsetof(ScreenModel, cells) == 0);
    constexpr std::size_t kRest = sizeof Last.cells;
    std::memcpy(reinterpret_cast<char*>(&Last) + kRest, reinterpret_cast<const char*>(&screen) + kRest,
                sizeof(ScreenModel) - kRest);
    HaveLast = true;
    if (!Undrawn) UndrawnSince = clock::monotonic_ns();
    Undrawn = true;
    // Only a terminal without a blink attribute needs to know.
    LastBlinks = Drawing && Drawing->emulates_blink() && blink::any_cell_blinks(screen);
}

void draw() {
    Undrawn = false;
    if (!Active || TooSmall || !HaveLast) return;
    DrawnOnce = true;
    output::write_all(Drawing->update(Last, blink_visible(), ChangedRows));
    ChangedRows = 0;
}

void draw_undrawn() {
    if (Undrawn) draw();
}

void draw_soon() {
    if (Undrawn && (!DrawnOnce || clock::monotonic_ns() - UndrawnSince >= kDrawLatenessNs)) draw();
}

// Redraws everything, since a resize may have moved or wrapped what was on
// the terminal.
void fit_to_size() {
    winsize size{};
    int rows = kRows;
    int columns = kColumns;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows = size.ws_row;
        columns = size.ws_col;
    }
    Drawing->set_size(rows, columns);
    const bool small = rows < kRows || columns < kColumns;
    if (small && !TooSmall) standstill::hold();
    if (!small && TooSmall) standstill::release();
    TooSmall = small;
    Drawing->invalidate();
    if (small) output::write_all(Drawing->notice(small_notice(rows, columns)));
    else draw();
}

bool too_small() { return TooSmall; }

bool blinking_by_hand() { return Active && !TooSmall && LastBlinks && Drawing->emulates_blink(); }

std::int64_t next_blink_change() { return blink::next_text_change(clock::monotonic_ns()); }

}  // namespace zwerpel::terminal::display
