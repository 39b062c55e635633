// The terminal platform in a real (pseudo-)terminal: start-up checks,
// restoring the terminal on signals and crashes, suspension, resize, keys.
#include <gtest/gtest.h>

#include <chrono>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "console/platform.hpp"
#include "support/pty_child.hpp"
#include "support/vt_screen.hpp"
#include "support/work_dir.hpp"

namespace zwerpel {
namespace {

using testing::ChildLine;
using testing::kCursorShown;
using testing::kShellScreen;
using testing::ChildOptions;
using testing::PtyChild;
using testing::VtScreen;

// Fills row 1 from column 1, which the emulator gives back as row_text(0). The text must fit
// within one row.
ScreenModel screen_with(std::string_view text) {
    ScreenModel model;
    for (std::size_t i = 0; i < text.size(); ++i)
        model.at(1, 1 + static_cast<int>(i)) = Cell{static_cast<std::uint8_t>(text[i]), 14, 0, false};
    return model;
}

// Runs in the child. The report goes by another way than the screen output, so "ready" doesn't
// mean that the text has reached the parent: tests that need both wait for both.
void open_and_show(const ChildLine& line, std::string_view text) {
    // On refusal neither the frame nor "ready" is sent, and the status is 1; the start-up test
    // relies on all three.
    if (!platform::open_display()) platform::exit_program(1);  // as init_screen does
    platform::present(screen_with(text));
    line.report("ready");
}

// Both flags must be on, so the negation holds as soon as either is off.
bool shell_modes(const termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO); }

// After `mark` in the output, the terminal was given back. (What the child
// wrote may reach this side of the terminal a moment after it has ended.)
void expect_restored_after(PtyChild& child, std::string_view mark) {
    // The last mark counts, as a text may be drawn more than once. A shell-screen sequence from
    // before it is no proof of restoring.
    child.pump_until([&] {
        const std::size_t at = child.output().rfind(mark);
        return at != std::string::npos && child.output().find(kShellScreen, at) != std::string::npos;
    }, PtyChild::patient_ms(2000));
    // Looked up again because pumping may have added output. A failed ASSERT here leaves only this
    // helper, and the calling test goes on.
    const std::size_t from = child.output().rfind(mark);
    ASSERT_NE(from, std::string::npos);
    const std::string after = child.output().substr(from);
    EXPECT_NE(after.find(kCursorShown), std::string::npos);
    EXPECT_NE(after.find(kShellScreen), std::string::npos);
    // The modes are read from the terminal itself, as no output sequence shows them.
    EXPECT_TRUE(shell_modes(child.modes())) << "echo and line editing are back";
}

TEST(TerminalStartup, RefusesWithOneLineAndLeavesTheTerminalAlone) {
    struct Case {
        const char* what;
        ChildOptions options;
        const char* says;
    };
    // Each starts from the default options and spoils one thing. Assigning env replaces the whole
    // default list, so no_term is left without a TERM entry.
    ChildOptions no_tty_in, no_tty_out, no_term, dumb, unknown;
    no_tty_in.stdin_is_pipe = true;
    no_tty_out.stdout_is_pipe = true;
    no_term.env = {{"LC_ALL", "C.UTF-8"}};
    dumb.env = {{"TERM", "dumb"}};
    unknown.env = {{"TERM", "zwerpel-no-such-terminal"}};
    const Case cases[] = {
        {"stdin a pipe", no_tty_in, "terminal"},
        {"stdout a pipe", no_tty_out, "terminal"},
        {"TERM unset", no_term, "TERM"},
        {"TERM=dumb", dumb, "dumb"},
        {"unknown TERM", unknown, "zwerpel-no-such-terminal"},
    };
    for (const Case& c : cases) {
        PtyChild child(c.options, [](const ChildLine& line) { open_and_show(line, "NIET"); });
        ASSERT_TRUE(child.started());
        const termios before = child.modes();
        const int status = child.wait_exit();
        // The exit code has a meaning only after a normal exit, hence the ASSERT before it.
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.what;
        // Empty means no control sequences either: the checks must come before the first byte is
        // sent.
        EXPECT_EQ(child.output(), "") << c.what << ": nothing may reach the terminal";
        const std::string& err = child.errors();
        // One newline in all is what makes the refusal a single line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << ": " << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.what << ": " << err;
        EXPECT_EQ(child.modes().c_lflag, before.c_lflag) << c.what;
        EXPECT_EQ(child.reports().find("ready"), std::string::npos) << c.what;
    }
}

// The last scroll region set in `out` before `until` (ESC [ top ; bottom r),
// or "" when none was.
std::string last_scroll_region(std::string_view out, std::size_t until) {
    std::string last;
    // With nothing more to find, the result is npos, which is below no value of until, so the loop
    // ends. An until of npos searches the whole output.
    for (std::size_t at = out.find("\033["); at < until; at = out.find("\033[", at + 1)) {
        std::size_t end = at + 2;
        while (end < out.size() && (std::isdigit(static_cast<unsigned char>(out[end])) || out[end] == ';')) ++end;
        // For ESC[1;25r at index 0, end stops at 6, on the r, and seven characters are kept. The
        // semicolon must lie inside the sequence: a bare ESC[r names no region and leaves the
        // earlier one standing.
        if (end < out.size() && out[end] == 'r' && out.find(';', at) < end) last = out.substr(at, end + 1 - at);
    }
    return last;
}

// A shell may export LINES and COLUMNS, perhaps from an older size; the
// terminal's own size decides the scroll region, and the values stay as they
// were for the program's children.
TEST(TerminalStartup, TheScrollRegionIsTheWholeTerminalWhateverLinesAndColumnsSay) {
    ChildOptions options;
    options.env.emplace_back("LINES", "10");
    options.env.emplace_back("COLUMNS", "40");
    PtyChild child(options, [](const ChildLine& line) {
        open_and_show(line, "REGIO");
        // Read after the display was opened, so a change made to the variables while opening would
        // show.
        line.report(std::string("env ") + std::getenv("LINES") + " " + std::getenv("COLUMNS"));
        platform::wait_for_input();
    });
    ASSERT_TRUE(child.wait_for_report("ready")) << child.errors();
    ASSERT_TRUE(child.wait_for_output("REGIO"));
    // The terminal has its default 25 rows here; following LINES would have given 1;10.
    EXPECT_EQ(last_scroll_region(child.output(), child.output().find("REGIO")), "\033[1;25r");
    // The newline belongs to the match, so a value that merely starts with 40 does not pass.
    EXPECT_TRUE(child.wait_for_report("env 10 40\n"));
}

// Ending by the signal, rather than with an exit code, lets the parent process see what happened.
// Both kinds of wait are tried, since a signal has to end either.
TEST(TerminalSignals, EndingSignalsRestoreTheTerminalAndEndByTheSignal) {
    struct Case {
        int sig;
        bool typed;       // sent by typing its key, not by kill
        bool sleeping;    // the program is in a timed wait, not a key wait
    };
    const Case cases[] = {
        {SIGINT, true, false}, {SIGINT, false, true}, {SIGTERM, false, false},
        {SIGTERM, false, true}, {SIGHUP, false, false}, {SIGQUIT, true, true},
    };
    for (const Case& c : cases) {
        PtyChild child({}, [sleeping = c.sleeping](const ChildLine& line) {
            open_and_show(line, "SPEL");
            // A minute is far longer than the test needs, so the signal and not the clock must end
            // this wait.
            if (sleeping) platform::sleep_until(platform::now_ns() + 60'000'000'000LL);
            else platform::wait_for_input();
            // Reached only if the wait returns, which would mean that the signal did not end the
            // program.
            line.report("went on");
        });
        ASSERT_TRUE(child.wait_for_report("ready")) << child.errors();
        ASSERT_TRUE(child.wait_for_output("SPEL"));
        if (c.typed) child.type(c.sig == SIGINT ? "\x03" : "\x1c");
        else kill(child.pid(), c.sig);
        const int status = child.wait_exit();
        ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(c.sig) << " status " << status;
        EXPECT_EQ(WTERMSIG(status), c.sig);
        EXPECT_EQ(child.reports().find("went on"), std::string::npos);
        expect_restored_after(child, "SPEL");
    }
}

TEST(TerminalSignals, ACrashRestoresTheTerminalBeforeDying) {
    struct Case {
        int sig;
        void (*crash)();
    };
    // Lambdas without captures convert to the plain function pointer that the struct holds. The
    // first case is a real memory fault; the others call abort or raise the signal.
    const Case cases[] = {
        {SIGSEGV, [] {
             static volatile std::uintptr_t nowhere = 16;  // read at run time: no compiler sees through it
             *reinterpret_cast<volatile int*>(nowhere) = 1;
         }},
        {SIGABRT, [] { std::abort(); }},
        {SIGBUS, [] { raise(SIGBUS); }},
        {SIGFPE, [] { raise(SIGFPE); }},
    };
    for (const Case& c : cases) {
        PtyChild child({}, [crash = c.crash](const ChildLine& line) {
            open_and_show(line, "KRAK");
            crash();
        });
        // The child ends by itself, so there is no need to wait for "ready"; its output is
        // collected until the end and searched afterwards.
        const int status = child.wait_exit();
        ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(c.sig) << " status " << status << " " << child.errors();
        EXPECT_EQ(WTERMSIG(status), c.sig);
        expect_restored_after(child, "KRAK");
    }
}

TEST(TerminalSignals, ATerminalThatStopsReadingCannotKeepTheProgramFromEnding) {
    // An ending signal, and a crash, each while every write finds the
    // terminal full.
    for (const int sig : {SIGTERM, SIGABRT}) {
        // The child never stops by itself and keeps writing, so the signal can arrive while a
        // write is blocked.
        PtyChild child({}, [](const ChildLine& line) {
            open_and_show(line, "VOL");
            // A program that keeps drawing: every frame changes every cell.
            ScreenModel model;
            for (int frame = 0;; ++frame) {
                // The letter differs from the frame before in every cell, so no frame shrinks to a
                // few bytes and the terminal stays full.
                for (auto& row : model.cells)
                    for (Cell& cell : row) cell = Cell{static_cast<std::uint8_t>('A' + frame % 26), 7, 0, false};
                platform::present(model);
                platform::sleep_until(platform::now_ns() + 2'000'000);
            }
        });
        ASSERT_TRUE(child.wait_for_report("ready")) << child.errors();
        ASSERT_TRUE(child.wait_for_output("VOL"));
        // Must follow the wait for "VOL", which needs the parent to read. After this the restore
        // sequences may have no room to get out.
        child.stop_reading_and_fill();
        kill(child.pid(), sig);
        // A generous deadline for the end to come, not a measure of speed.
        const int status = child.wait_exit(1000);
        // Here -1 stands for a child that has not ended within the time given.
        ASSERT_NE(status, -1) << strsignal(sig) << ": still running while the terminal does not read";
        ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(sig) << " status " << status;
        EXPECT_EQ(WTERMSIG(status), sig) << "a shell reports " << 128 + sig;
        // Only the modes are checked, since they can be set back without any output being read.
        // The restoring sequences can't be asked for here.
        EXPECT_TRUE(shell_modes(child.modes())) << strsignal(sig) << ": echo and line editing are back";
    }
}

#if defined(__SANITIZE_ADDRESS__)
TEST(TerminalSignals, ASanitizerReportRestoresTheTerminalAndIsShownAgain) {
    PtyChild child({}, [](const ChildLine& line) {
        open_and_show(line, "BOEM");
        // Volatile keeps the compiler from dropping a store whose result nobody reads. The valid
        // indices are 0 to 3.
        volatile char* bytes = new char[4];
        // The overflow is the point: it makes the sanitizer report.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
        bytes[4] = 1;
#pragma GCC diagnostic pop
        delete[] bytes;
    });
    const int status = child.wait_exit();
    // The sanitizer ends the process with a nonzero exit code of its own, so unlike the crashes
    // above there is no signal to look for.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    expect_restored_after(child, "BOEM");
    const std::string& err = child.errors();
    const std::size_t first = err.find("heap-buffer-overflow");
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_NE(err.find("heap-buffer-overflow", first + 1), std::string::npos) << "shown again after the restore";
}
#endif

TEST(TerminalSuspend, CtrlZGivesTheTerminalBackAndResumingRedrawsWithTheClockHeld) {
    using Clock = std::chrono::steady_clock;
    ChildOptions options;
    // Stopping needs someone to notice it and to continue the child: this option brings the
    // "stopped" report and the wait for 'c'.
    options.job_control = true;
    // Taken before the child exists, so that its own measurement surely starts later.
    const Clock::time_point began = Clock::now();
    PtyChild child(options, [](const ChildLine& line) {
        open_and_show(line, "VOOR");
        const std::int64_t before = platform::now_ns();
        platform::wait_for_input();
        line.report("clock advanced " + std::to_string(platform::now_ns() - before) + " ns");
        platform::close_display();
    });
    ASSERT_TRUE(child.wait_for_report("ready")) << child.errors();
    ASSERT_TRUE(child.wait_for_output("VOOR"));
    // Splits the output: what comes after this point holds the give-back and the redraw, not the
    // first drawing that was waited for.
    const std::size_t drawn = child.output().size();
    // Ctrl+Z goes in as a key, so the terminal driver has to turn it into the stop signal.
    child.type("\x1a");
    ASSERT_TRUE(child.wait_for_report("stopped"));
    // The child stopped before the shell reported it, and goes on only after 'c'.
    const Clock::time_point stopped_seen = Clock::now();
    expect_restored_after(child, "VOOR");

    // The condition is never true, so this simply lets 1.2 seconds pass while still reading the
    // child's output.
    child.pump_until([] { return false; }, 1200);  // away for a while
    // Taken before the child is told to go on, so the measured absence is never longer than the
    // real one.
    const Clock::time_point continued = Clock::now();
    child.tell('c');
    // The whole redrawn state: alternate screen, the text, the cursor hidden
    // again and the game's modes; the cursor-hide may follow the text.
    const auto redrawn = [&] {
        // Each try replays everything since the suspension on an empty emulator. "VOOR" in its top
        // row must therefore come from the redraw.
        VtScreen vt(25, 80);
        vt.feed(child.output().substr(drawn));
        return vt.alternate_screen() && vt.row_text(0).starts_with("VOOR") && !vt.cursor_visible() &&
               !shell_modes(child.modes());
    };
    // The result is not checked here: the separate checks below tell which part of the state is
    // missing.
    child.pump_until(redrawn, PtyChild::patient_ms(5000));
    VtScreen vt(25, 80);
    vt.feed(child.output().substr(drawn));
    EXPECT_TRUE(vt.alternate_screen());
    EXPECT_TRUE(vt.row_text(0).starts_with("VOOR")) << "the screen is drawn again";
    EXPECT_FALSE(vt.cursor_visible());
    EXPECT_FALSE(shell_modes(child.modes()));

    child.type("x");
    ASSERT_TRUE(child.wait_for_report("clock advanced"));
    const Clock::time_point reported = Clock::now();
    const std::size_t at = child.reports().find("clock advanced ");
    // "clock advanced " is 15 characters long, and stoll stops at the blank before "ns".
    const long long advanced_ns = std::stoll(child.reports().substr(at + 15));
    // The child's wait lies inside [began, reported] and it was stopped for all
    // of [stopped_seen, continued]: a clock held while away advanced by at most
    // the difference, however slowly the machine ran the rest.
    const auto ns = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count(); };
    // With 1700 ms from began to reported and 1210 ms away, the child may have counted at most 490
    // ms. A clock that ran on would have counted the 1210 as well.
    EXPECT_LE(advanced_ns, ns(reported - began) - ns(continued - stopped_seen)) << "the time away does not count";
}

TEST(TerminalSize, ASmallTerminalIsAskedToGrowThenShowsANoticeAndHoldsTheWaits) {
    ChildOptions options;
    // One row short of the 25 that the screen needs.
    options.rows = 24;
    PtyChild child(options, [](const ChildLine& line) {
        open_and_show(line, "VELD");
        platform::sleep_until(platform::now_ns() + 50'000'000);
        line.report("slept");
        platform::wait_for_input();
        platform::close_display();
    });
    ASSERT_TRUE(child.wait_for_report("ready")) << child.errors();
    ASSERT_TRUE(child.wait_for_output("Maak het venster minstens 80 x 25 groot"));
    // The xterm request to resize the text area, rows before columns. The terminal may ignore it,
    // so the notice is needed too.
    EXPECT_NE(child.output().find("\033[8;25;80t"), std::string::npos) << "the resize request";
    EXPECT_EQ(child.output().find("VELD"), std::string::npos) << "no garbled field";
    // The sleep asks for 50 ms, so after 400 ms without a report it is being held, not merely
    // slow.
    EXPECT_FALSE(child.wait_for_report("slept", 400)) << "the wait holds while the terminal is small";

    // Marks off the output from before the resize, so the emulator below sees only what was sent
    // for the larger size.
    const std::size_t before = child.output().size();
    child.resize(25, 80);
    ASSERT_TRUE(child.wait_for_report("slept"));
    ASSERT_TRUE(child.wait_for_output("VELD"));
    VtScreen vt(25, 80);
    vt.feed(child.output().substr(before));
    EXPECT_TRUE(vt.row_text(0).starts_with("VELD"));
    EXPECT_EQ(vt.row_text(12).find("Maak"), std::string::npos) << "the notice is gone";

    // Shrinking again brings the notice back; growing, the screen.
    child.resize(20, 60);
    // The notice names columns first, while resize takes rows first: 20 rows by 60 columns reads
    // as 60 x 20.
    ASSERT_TRUE(child.pump_until([&] { return child.output().find("(nu 60 x 20)") != std::string::npos; }));
    const std::size_t small = child.output().size();
    child.resize(30, 100);
    // The search starts at the mark because "VELD" is already in the output from the first time
    // the terminal grew.
    ASSERT_TRUE(child.pump_until([&] { return child.output().find("VELD", small) != std::string::npos; }));
    child.type("q");
    EXPECT_TRUE(WIFEXITED(child.wait_exit()));
}

// A copy of xterm-256color without the blink attribute, compiled into `dir`.
bool compile_terminfo_without_blink(const std::filesystem::path& dir) {
    // infocmp writes the description as text, sed renames it and cuts out blink, and tic compiles
    // the result into dir. The new name keeps it apart from the system's own entry.
    const std::string command = "infocmp -x xterm-256color | sed 's/^xterm-256color|/zwerpel-noblink|/; s/blink=[^,]*, //' | tic -x -o '" +
                                dir.string() + "' - 2>/dev/null";
    // The status is that of tic, the last command in the pipe.
    return std::system(command.c_str()) == 0;
}

// Replays what the terminal was sent, as it arrives, and counts how often the
// blinking message's cells went between the text and blanks.
class BlinkWatch {
public:
    // Takes the whole output so far and returns the total since the start, not since the last
    // call. The output may only grow, as fed_ remembers how much was already replayed.
    int changes(const std::string& output) {
        for (; fed_ < output.size(); ++fed_) {
            // One byte at a time, so that a text that goes and comes back within a single read
            // still counts as two changes.
            vt_.feed(std::string_view(&output[fed_], 1));
            const std::string now = vt_.row_text(11).substr(34, 7);
            if (shown_.empty() && now != "KNIPPER") continue;  // not drawn yet
            if (now != "KNIPPER" && now != "       ") continue;  // halfway through a redraw
            // The first sight of the text only sets the starting state. Text, blanks, text is two
            // changes.
            if (!shown_.empty() && now != shown_) ++changes_;
            shown_ = now;
        }
        return changes_;
    }

private:
    VtScreen vt_{25, 80};
    std::size_t fed_ = 0;
    std::string shown_;
    int changes_ = 0;
};

// Both ways of blinking are covered: blanking the cells by hand where the attribute is missing,
// and leaving it to the terminal where it exists. Neither may be mixed with the other.
TEST(TerminalBlink, WithoutABlinkAttributeTheWaitsBlinkTheCells) {
    struct Case {
        const char* term;
        bool own_terminfo;
        bool blinks_by_hand;
    };
    // Declared outside the loop, so the compiled description is still there when the child looks
    // it up.
    const testing::ScopedTempDir terminfo;
    ASSERT_TRUE(compile_terminfo_without_blink(terminfo.path())) << "infocmp and tic (ncurses-bin) are needed";
    for (const Case c : {Case{"zwerpel-noblink", true, true}, Case{"xterm-256color", false, false}}) {
        ChildOptions options;
        options.env = {{"TERM", c.term}, {"LC_ALL", "C.UTF-8"}};
        if (c.own_terminfo) options.env.push_back({"TERMINFO", terminfo.path().string()});
        PtyChild child(options, [](const ChildLine& line) {
            platform::open_display();
            ScreenModel model = screen_with("VAST");
            const std::string_view message = "KNIPPER";
            for (std::size_t i = 0; i < message.size(); ++i)
                model.at(12, 35 + static_cast<int>(i)) = Cell{static_cast<std::uint8_t>(message[i]), 15, 0, true};
            platform::present(model);
            // Timed waits until a key, as the game's pauses.
            for (KeyString key; !platform::poll_key(key);) platform::sleep_until(platform::now_ns() + 100'000'000);
            line.report("done");
            platform::close_display();
        });
        BlinkWatch watch;
        if (c.blinks_by_hand) {
            // About four changes a second; three show it, however slow the machine.
            EXPECT_TRUE(child.pump_until([&] { return watch.changes(child.output()) >= 3; }, 20000)) << c.term;
        } else {
            // At about four changes a second, blinking by hand would show some six of them in this
            // time.
            child.pump_until([] { return false; }, 1500);  // long enough for several changes
            EXPECT_EQ(watch.changes(child.output()), 0) << c.term << ": the terminal blinks";
        }
        child.type("q");
        ASSERT_TRUE(child.wait_for_report("done")) << child.errors();
        ASSERT_TRUE(WIFEXITED(child.wait_exit()));
        // Up to the clear that gives the terminal back.
        const std::string out = child.output().substr(0, child.output().rfind("\033[H\033[2J"));
        VtScreen vt(25, 80);
        vt.feed(out);
        EXPECT_TRUE(vt.row_text(0).starts_with("VAST")) << c.term;
        // This is the K of the message, row 12 and column 35 counted from 1. Cells blinked by hand
        // must not carry the attribute as well.
        EXPECT_EQ(vt.at(11, 34).blink, !c.blinks_by_hand) << c.term << ": the blink attribute";
    }
}

TEST(TerminalKeys, EscapeSequencesArriveAsPcKeys) {
    PtyChild child({}, [](const ChildLine& line) {
        open_and_show(line, "TOETS");
        for (;;) {
            // Blocks until there is input; the inner loop then empties the queue, so that each key
            // gets a report line of its own.
            platform::wait_for_input();
            KeyString key;
            while (platform::poll_key(key)) {
                std::string text = "key";
                for (const char ch : key) {
                    text += ' ';
                    // Without the cast a code above 127 could come out negative where char is
                    // signed: 139 would read -117.
                    text += std::to_string(static_cast<unsigned char>(ch));
                }
                line.report(text);
            }
        }
    });
    ASSERT_TRUE(child.wait_for_report("ready")) << child.errors();
    struct Case {
        const char* what;
        std::string_view typed;
        const char* key;
    };
    // Keys without a character arrive as two bytes, 0 and a scan code. Other keys are one byte in
    // the console's character set, so the two UTF-8 bytes of the i with diaeresis become the
    // single code 139.
    const Case cases[] = {
        {"Up in keypad mode", "\033OA", "key 0 72"},   {"Up in cursor mode", "\033[A", "key 0 72"},
        {"Left", "\033OD", "key 0 75"},                {"Home", "\033OH", "key 0 71"},
        {"End", "\033[F", "key 0 79"},                 {"PgUp", "\033[5~", "key 0 73"},
        {"PgDn", "\033[6~", "key 0 81"},               {"Ins", "\033[2~", "key 0 82"},
        {"Del", "\033[3~", "key 0 83"},                {"F1", "\033OP", "key 0 59"},
        {"F10", "\033[21~", "key 0 68"},               {"Shift+Tab", "\033[Z", "key 0 15"},
        {"Ctrl+Left", "\033[1;5D", "key 0 115"},       {"Backspace", "\x7f", "key 8"},
        {"Enter", "\r", "key 13"},                     {"Ctrl+A", "\x01", "key 1"},
        {"Ctrl+S (no flow control)", "\x13", "key 19"}, {"i with diaeresis", "\xc3\xaf", "key 139"},
        {"a letter", "z", "key 122"},                  {"Esc alone", "\033", "key 27"},
    };
    for (const Case& c : cases) {
        // Keys go one at a time, and only reports after this point count for the current one.
        const std::size_t seen = child.reports().size();
        child.type(c.typed);
        ASSERT_TRUE(child.pump_until([&] { return child.reports().find("key", seen) != std::string::npos &&
                                                  child.reports().back() == '\n'; }))
            << c.what;
        // The exact comparison also catches a sequence that falls apart into Esc and loose
        // letters, since that would add lines.
        EXPECT_EQ(child.reports().substr(seen), std::string(c.key) + "\n") << c.what;
    }
}

TEST(TerminalKeys, KeysTypedDuringAWaitAllArriveInOrderAfterIt) {
    PtyChild child({}, [](const ChildLine& line) {
        open_and_show(line, "TYPE");
        for (;;) {
            // Keys are taken only between waits, so they come while the program sleeps.
            platform::sleep_until(platform::now_ns() + 200'000'000);
            std::string taken;
            KeyString key;
            while (platform::poll_key(key)) {
                // One byte is the character itself. A longer key is written as its second byte in
                // angle brackets, so Up becomes <72> and F1 <59>.
                if (key.size() == 1) {
                    taken += key;
                } else {
                    taken += '<';
                    taken += std::to_string(static_cast<unsigned char>(key[1]));
                    taken += '>';
                }
            }
            if (!taken.empty()) line.report("keys " + taken);
        }
    });
    ASSERT_TRUE(child.wait_for_report("ready")) << child.errors();
    // More than the console's buffer holds: which keys to keep is its rule, not the terminal's.
    std::string letters;
    // The alphabet over and over, so that a lost or swapped key shows up as a break in the order.
    for (int i = 0; i < 300; ++i) letters += static_cast<char>('a' + i % 26);
    child.type(letters + "\033[A" + "\033OP" + "z");
    const std::string expected = letters + "<72><59>z";
    std::string got;
    ASSERT_TRUE(child.pump_until([&] {
        // The reports are put together from the start on each try, so the result of the last try
        // must go first.
        got.clear();
        for (std::size_t at = child.reports().find("keys "); at != std::string::npos;
             at = child.reports().find("keys ", at + 1)) {
            const std::size_t end = child.reports().find('\n', at);
            // The last line may have arrived only in part; without its newline it waits for the
            // next try.
            if (end == std::string::npos) break;
            got += child.reports().substr(at + 5, end - at - 5);
        }
        // Reaching the length is enough to stop. Keys too many or in the wrong order then fail in
        // the comparison below, which shows both texts, instead of running out the time here.
        return got.size() >= expected.size();
    })) << got;
    EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace zwerpel
