// The seam in a browser. The JavaScript side (page.js) owns the canvas, the
// AudioContext and the key listener; this file owns the picture, the key
// buffer, the clock's use and every wait.
#include "platform/web/web.hpp"

#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/web/keymap.hpp"
#include "platform/web/screen_text.hpp"
#include "render/font.hpp"
#include "render/picture.hpp"
#include "render/pixel_screen.hpp"

namespace zwerpel::web {

namespace {

// Where the site's data file puts the font.
constexpr const char* kFontPath = "/site/font.psf";

// clang-format off
EM_JS(double, js_now_ns, (), { return ZW.nowNs(); });
EM_JS(void, js_draw, (const std::uint32_t* pixels, int x, int y, int w, int h), {
    ZW.draw(HEAPU32, pixels >> 2, x, y, w, h);
});
EM_JS(void, js_message, (const char* text), { ZW.message(UTF8ToString(text)); });
EM_JS(void, js_tone, (double start_ns, double duration_ns, double now_ns, double pitch), {
    ZW.tone(start_ns, duration_ns, now_ns, pitch);
});
// Tells the page whether the name editor is open (the cursor shows only there).
EM_JS(void, js_editing, (int open), { ZW.editing(open !== 0); });
// The screen's lines for assistive technology, and what to announce of a change.
EM_JS(void, js_screen_text, (const char* lines), { ZW.screenText(UTF8ToString(lines)); });
EM_JS(void, js_announce, (const char* text), { ZW.announce(UTF8ToString(text)); });
// Resolves at the next key, or after `ms` milliseconds when ms >= 0.
EM_ASYNC_JS(void, js_wait, (double ms), { await ZW.wait(ms); });
// Shows the closing line; a key then starts the program anew. Never resolves.
EM_ASYNC_JS(void, js_ended, (int status), { await ZW.ended(status); });
// clang-format on

struct Page {
    std::optional<render::Font> font;
    // The last screen and its picture; the blink and cursor phases count
    // from the display's opening. Made when the display opens.
    std::unique_ptr<render::PixelScreen> screen;
    std::deque<KeyString> keys;
    std::string text;  // the screen's lines as the page last had them
    Announcer announcer;
};

Page ThePage;

std::int64_t now_ns() { return static_cast<std::int64_t>(js_now_ns()); }

// Whether a screen has been presented, and the last one.
bool presented() { return ThePage.screen && ThePage.screen->presented(); }
const ScreenModel& last() { return ThePage.screen->last(); }

void draw() {
    if (!presented()) return;
    const auto changed = ThePage.screen->update(now_ns());
    const std::uint32_t* pixels = ThePage.screen->pixels().data();
    for (const render::Rect& r : changed) js_draw(pixels, r.x, r.y, r.w, r.h);
}

// Milliseconds from now to `deadline_ns`, or to the next blink or cursor
// change when that comes first and the picture shows it. -1: no deadline.
double wait_ms(std::int64_t deadline_ns) {
    const std::int64_t now = now_ns();
    const std::int64_t until = ThePage.screen ? ThePage.screen->next_wake(now, deadline_ns) : deadline_ns;
    if (until < 0) return -1;
    // Whole milliseconds, rounded up: a timer never fires early on purpose,
    // and the callers loop when it fires a little before the deadline.
    return static_cast<double>((until - now + 999'999) / 1'000'000);
}

bool open_display() {
    const std::int64_t opened = now_ns();
    std::string error;
    FILE* file = std::fopen(kFontPath, "rb");
    std::vector<std::uint8_t> bytes;
    if (file != nullptr) {
        int c;
        while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
        std::fclose(file);
        ThePage.font = render::parse_psf(bytes, &error);
    } else {
        error = "the file is missing";
    }
    if (!ThePage.font) {
        js_message(("Het lettertype ontbreekt of is beschadigd (" + error + ").").c_str());
        return false;
    }
    ThePage.screen = std::make_unique<render::PixelScreen>(*ThePage.font, opened);
    return true;
}

void close_display() {}

// The screen's text beside the picture, for assistive technology.
void tell(const ScreenModel& screen) {
    std::string lines = screen_lines(screen);
    if (lines != ThePage.text) {
        ThePage.text = std::move(lines);
        js_screen_text(ThePage.text.c_str());
    }
    if (const std::string said = ThePage.announcer.next(screen); !said.empty()) js_announce(said.c_str());
}

void present(const ScreenModel& screen) {
    if (!presented() || screen.cursor_visible != last().cursor_visible) js_editing(screen.cursor_visible);
    ThePage.screen->present(screen);
    draw();
    tell(screen);
}

bool poll_key(KeyString& key) {
    if (ThePage.keys.empty()) return false;
    key = ThePage.keys.front();
    ThePage.keys.pop_front();
    return true;
}

void wait_for_input() {
    while (ThePage.keys.empty()) {
        js_wait(wait_ms(-1));
        draw();
    }
}

void sleep_until(std::int64_t deadline_ns) {
    while (now_ns() < deadline_ns) {
        emscripten_sleep(static_cast<unsigned>(wait_ms(deadline_ns)));
        draw();
    }
}

void play_tone(const Tone& tone) {
    if (tone.frequency <= 0) return;
    js_tone(static_cast<double>(tone.start_ns), static_cast<double>(tone.duration_ns),
            static_cast<double>(now_ns()), speaker_pitch(tone.frequency));
}

void exit_program(int status) {
    for (;;) js_ended(status);
}

}  // namespace

const platform::Platform& web_platform() {
    static const platform::Platform kWeb{
        "web", open_display, close_display, present, poll_key, wait_for_input, now_ns, sleep_until, play_tone, exit_program,
    };
    return kWeb;
}

}  // namespace zwerpel::web

// Where page.js writes a keydown's KeyboardEvent.key (UTF-8, NUL-ended)
// before it calls zwerpel_key. The page calls in while the program sleeps,
// so it writes into this buffer rather than onto the program's stack.
extern "C" EMSCRIPTEN_KEEPALIVE char* zwerpel_key_name() {
    static char name[64];
    return name;
}

// Called by page.js for every keydown outside the browser's own shortcuts.
// Returns 1 when the key is the game's on the screen shown (the page then
// keeps the browser from acting on it), 0 when it is left to the browser.
extern "C" EMSCRIPTEN_KEEPALIVE int zwerpel_key(const char* key, int ctrl) {
    using zwerpel::web::ThePage;
    // The cursor shows only while the name editor is open.
    const bool editing = zwerpel::web::presented() && zwerpel::web::last().cursor_visible;
    const auto mapped = zwerpel::web::key_from_event(key, ctrl != 0, editing);
    if (!mapped) return 0;
    // Every key is kept: how many may wait is the console's rule.
    ThePage.keys.push_back(*mapped);
    return 1;
}

// Called by page.js for a tap (or a touch or pen press) on the picture at
// picture pixel (x, y) of the 720x400. The tap stands for the key the cell
// under it offers on the screen shown (keymap's key_for_tap), which goes
// into the key buffer as a typed key would. Returns 1 when it was a key.
extern "C" EMSCRIPTEN_KEEPALIVE int zwerpel_tap(int x, int y) {
    using zwerpel::web::ThePage;
    if (!zwerpel::web::presented() || x < 0 || y < 0) return 0;
    const auto key = zwerpel::web::key_for_tap(zwerpel::web::last(), y / zwerpel::render::kCellHeight + 1,
                                               x / zwerpel::render::kCellWidth + 1);
    if (!key) return 0;
    ThePage.keys.push_back(*key);
    return 1;
}
