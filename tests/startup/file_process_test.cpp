// The high-score file as other programs and the system's limits meet it,
// with the program in a real (pseudo-)terminal: a lock another process holds
// while a signal comes to end the game, a file size limit at the save, and a
// data folder that cannot be made.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "console/closing.hpp"
#include "console/platform.hpp"
#include "console/screen.hpp"
#include "highscores/end_flow.hpp"
#include "platform/terminal/terminal.hpp"
#include "program/state.hpp"
#include "support/pty_child.hpp"
#include "support/vt_screen.hpp"
#include "support/work_dir.hpp"

#ifndef ZWERPEL_PROGRAM
#error "the program's path comes from the build"
#endif

namespace zwerpel {
namespace {

using testing::ChildLine;
using testing::kCursorShown;
using testing::kShellScreen;
using testing::PtyChild;
using testing::ScopedTempDir;
using testing::VtScreen;

// A table of six records shorter than the file's 114 bytes: the save writes
// past its end.
std::string short_table() {
    std::string bytes;
    for (int rank = 1; rank <= 6; ++rank) bytes += std::string("Kees Kronkel   ") + std::string("\x01\x00\x00\x00", 4);
    return bytes.substr(0, 100);
}

// Whether the screen the program drew holds `text` in some row.
bool screen_shows(const PtyChild& child, std::string_view text) {
    VtScreen screen(25, 80);
    screen.feed(child.output());
    for (int row = 0; row < 25; ++row)
        if (screen.row_text(row).find(text) != std::string::npos) return true;
    return false;
}

bool wait_for_screen(PtyChild& child, std::string_view text) {
    return child.pump_until([&] { return screen_shows(child, text); }, PtyChild::patient_ms(10000));
}

// Whether process `pid` has `path` open.
bool has_open(pid_t pid, const std::filesystem::path& path) {
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code ignored;
        if (std::filesystem::read_symlink(fd.path(), ignored) == path) return true;
    }
    return false;
}

void expect_terminal_restored(const PtyChild& child) {
    const std::string& out = child.output();
    const std::size_t back = out.rfind(kShellScreen);
    ASSERT_NE(back, std::string::npos) << "the shell's screen is back";
    EXPECT_NE(out.find(kCursorShown), std::string::npos);
    const termios modes = child.modes();
    EXPECT_TRUE((modes.c_lflag & ICANON) && (modes.c_lflag & ECHO)) << "echo and line editing are back";
}

// Another program: opens the file, takes an exclusive lock on it, says so,
// and keeps it until it is killed.
class LockHolder {
public:
    explicit LockHolder(const std::filesystem::path& file) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            const int fd = open(file.c_str(), O_RDONLY);
            if (fd >= 0 && flock(fd, LOCK_EX) == 0) {
                [[maybe_unused]] auto n = write(ready[1], "L", 1);
            }
            for (;;) pause();
        }
        close(ready[1]);
        char byte = 0;
        locked_ = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    ~LockHolder() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    bool locked_ = false;
};

TEST(LockedFileProcess, AnEndingSignalEndsTheGameWaitingForALockWithTheTerminalRestored) {
    const struct {
        const char* what;
        int sig;
        bool typed;  // Ctrl+C typed at the terminal rather than sent with kill
    } cases[] = {{"SIGTERM", SIGTERM, false}, {"Ctrl+C", SIGINT, true}, {"SIGHUP", SIGHUP, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedTempDir dir;
        const std::filesystem::path table = dir.path() / "ZWERPEL.HS";
        testing::write_file(table.string(), short_table());
        LockHolder holder(table);
        ASSERT_TRUE(holder.locked());
        PtyChild child({}, [&](const ChildLine&) {
            execl(ZWERPEL_PROGRAM, "zwerpel", "--terminal", "--data-dir", dir.path().c_str(), nullptr);
        });
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(wait_for_screen(child, "spatiebalk")) << child.errors();
        child.type(" ");
        ASSERT_TRUE(wait_for_screen(child, "HOOFDMENU")) << child.errors();
        child.type("3");
        // Past the existence test the program keeps the file open while it
        // waits for the lock.
        ASSERT_TRUE(child.pump_until([&] { return has_open(child.pid(), table); }, 10000));
        if (c.typed) child.type("\x03");
        else kill(child.pid(), c.sig);
        const int status = child.wait_exit(10000);
        ASSERT_NE(status, -1) << "still running: the signal was held back";
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << " " << child.errors();
        EXPECT_EQ(WTERMSIG(status), c.sig);
        expect_terminal_restored(child);
        EXPECT_EQ(testing::read_file(table.string()), short_table());
    }
}

TEST(FileSizeLimitProcess, ASaveBeyondTheLimitShowsTheDiskErrorBoxAndLeavesTheFile) {
    ScopedTempDir dir;
    const std::filesystem::path table = dir.path() / "ZWERPEL.HS";
    testing::write_file(table.string(), short_table());
    PtyChild child({}, [&](const ChildLine& line) {
        if (chdir(dir.path().c_str()) != 0) _exit(90);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 0;  // ulimit -f 0
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(91);
        platform::use(terminal::terminal_platform());
        init_screen();
        PlayerCount = 1;
        PlayerScores[1] = 1000;
        high_score_flow();
        line.report("flow ended with " + std::to_string(FileErrorCode));
        set_color(7, 0);
        clear_screen();
        end_program();
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.pump_until([&] { return child.output().find(kCursorShown) != std::string::npos; },
                                 PtyChild::patient_ms(10000)))
        << "the name editor shows its cursor; " << child.errors();
    child.type("Anneke\r");
    ASSERT_TRUE(wait_for_screen(child, "Disk fout"))
        << "wait status " << child.wait_exit(100) << "; " << child.errors();
    child.type("x");
    const int status = child.wait_exit(10000);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << " (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(child.reports().find("flow ended with 57"), std::string::npos) << child.reports();
    EXPECT_EQ(testing::read_file(table.string()), short_table());
    expect_terminal_restored(child);
}

// A player whose home is no folder: the program plays from the current
// folder and says why on stderr, also when a signal ends it. Where stderr is
// a pipe it need not wait for the display to close; where it is the game's
// own terminal the line waits for the shell's screen to come back, and the
// signal's end says it there instead of losing it.
TEST(DataFolderProcess, TheWarningOfAFolderThatCannotBeMadeReachesStderrWhenASignalEndsTheGame) {
    for (const bool on_terminal : {false, true}) {
        SCOPED_TRACE(on_terminal ? "stderr on the game's terminal" : "stderr a pipe");
        const ScopedTempDir dir;
        const std::string home = (dir.path() / "home").string();
        testing::write_file(home, "");
        testing::ChildOptions options;
        options.env.push_back({"HOME", home});
        PtyChild child(options, [&](const ChildLine&) {
            if (chdir(dir.path().c_str()) != 0) _exit(98);
            if (on_terminal) dup2(STDOUT_FILENO, STDERR_FILENO);
            unsetenv("XDG_DATA_HOME");
            unsetenv("ZWERPEL_DATA_DIR");
            execl(ZWERPEL_PROGRAM, "zwerpel", "--terminal", nullptr);
        });
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(wait_for_screen(child, "spatiebalk")) << child.errors();
        child.type(" ");
        ASSERT_TRUE(wait_for_screen(child, "HOOFDMENU")) << child.errors();
        if (on_terminal) {
            EXPECT_EQ(child.output().find("niet maken"), std::string::npos) << "said over the game's screen";
        }
        kill(child.pid(), SIGTERM);
        const int status = child.wait_exit(10000);
        ASSERT_NE(status, -1) << "still running";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
        if (!on_terminal) {
            EXPECT_NE(child.errors().find("niet maken"), std::string::npos) << child.errors();
            continue;
        }
        const std::size_t shell = child.output().rfind(kShellScreen);
        ASSERT_NE(shell, std::string::npos) << "the shell's screen comes back";
        EXPECT_NE(child.output().find("niet maken", shell), std::string::npos) << child.output().substr(shell);
    }
}

}  // namespace
}  // namespace zwerpel
