// Runs a piece of the terminal platform in a child process on a fresh
// pseudo-terminal, the way a terminal emulator runs the game, and lets the
// test type at it, signal it, resize it and read what it sent.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zwerpel::testing {

// What every way out of the program sends its terminal: the cursor shown and
// the shell's screen back.
inline constexpr std::string_view kCursorShown = "\033[?25h";
inline constexpr std::string_view kShellScreen = "\033[?1049l";

// The child's side: tell the test something, wait for its go-ahead.
struct ChildLine {
    int report_fd;
    int control_fd;
    void report(std::string_view line) const {
        const std::string text = std::string(line) + "\n";
        [[maybe_unused]] auto n = write(report_fd, text.data(), text.size());
    }
    char await() const {
        char ch = 0;
        while (read(control_fd, &ch, 1) < 0 && errno == EINTR) {
        }
        return ch;
    }
};

struct ChildOptions {
    int rows = 25;
    int columns = 80;
    std::vector<std::pair<std::string, std::string>> env = {{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}};
    bool stdin_is_pipe = false;
    bool stdout_is_pipe = false;
    // Runs the body in a job of its own under a small job-control shell, so
    // that Ctrl+Z really stops it; the shell reports "stopped" and continues
    // the job on the test's 'c'.
    bool job_control = false;
};

class PtyChild {
public:
    PtyChild(const ChildOptions& options, const std::function<void(const ChildLine&)>& body) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(options.rows);
        size.ws_col = static_cast<unsigned short>(options.columns);
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
        int report[2], control[2], err[2];
        if (pipe(report) != 0 || pipe(control) != 0 || pipe(err) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(master_);
            close(report[0]);
            close(control[1]);
            close(err[0]);
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            dup2(slave_, STDIN_FILENO);
            dup2(slave_, STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            if (options.stdin_is_pipe) dup2(control[0], STDIN_FILENO);
            if (options.stdout_is_pipe) dup2(report[1], STDOUT_FILENO);
            unsetenv("TERM");
            unsetenv("ESCDELAY");
            for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
            const ChildLine line{report[1], control[0]};
            if (options.job_control) run_job(line, body);
            body(line);
            _exit(0);
        }
        close(report[1]);
        close(control[0]);
        close(err[1]);
        report_ = report[0];
        control_ = control[1];
        err_ = err[0];
        for (const int fd : {master_, report_, err_}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }

    ~PtyChild() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (const int fd : {master_, slave_, report_, control_, err_})
            if (fd >= 0) close(fd);
    }

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Everything the child sent to the terminal, its reports and its stderr.
    const std::string& output() const { return output_; }
    const std::string& reports() const { return reports_; }
    const std::string& errors() const { return errors_; }

    void type(std::string_view bytes) { [[maybe_unused]] auto n = write(master_, bytes.data(), bytes.size()); }
    void tell(char ch) { [[maybe_unused]] auto n = write(control_, &ch, 1); }
    void resize(int rows, int columns) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        ioctl(master_, TIOCSWINSZ, &size);
    }

    // From now on nothing reads what the child sends, as a stopped terminal
    // emulator would, and the terminal's buffer is filled until it takes no
    // more: the child's next write finds no room.
    void stop_reading_and_fill() {
        reading_ = false;
        const int fd = open(ptsname(master_), O_WRONLY | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return;
        const std::string block(4096, '#');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
    }

    // The terminal's modes as the shell would find them now.
    termios modes() const {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }

    // `ms` stretched by E2E_PATIENCE (a whole number, 4 when unset, as in
    // every other end-to-end test), for a deadline that waits for something
    // to happen; a busy machine then takes longer, never a different path.
    static int patient_ms(int ms) {
        const char* patience = std::getenv("E2E_PATIENCE");
        const int factor = patience != nullptr ? std::atoi(patience) : 4;
        return factor > 1 ? ms * factor : ms;
    }

    // Reads until `done` holds or `timeout_ms` passes (as it stands: also a
    // plain "for a while"); returns `done()`.
    bool pump_until(const std::function<bool()>& done, int timeout_ms = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd fds[3] = {{master_, POLLIN, 0}, {report_, POLLIN, 0}, {err_, POLLIN, 0}};
            poll(fds, 3, static_cast<int>(std::min<long long>(left.count(), 50)));
            drain();
        }
        return true;
    }

    bool wait_for_output(std::string_view text, int timeout_ms = 5000) {
        return pump_until([&] { return output_.find(text) != std::string::npos; }, patient_ms(timeout_ms));
    }
    bool wait_for_report(std::string_view text, int timeout_ms = 5000) {
        return pump_until([&] { return reports_.find(text) != std::string::npos; }, patient_ms(timeout_ms));
    }

    // Waits for the child to end and returns its wait status, or -1.
    int wait_exit(int timeout_ms = 5000) {
        int status = -1;
        pump_until(
            [&] {
                if (exited_) return true;
                const pid_t done = waitpid(pid_, &status_, WNOHANG);
                exited_ = done == pid_;
                return exited_;
            },
            patient_ms(timeout_ms));
        drain();
        if (exited_) status = status_;
        return status;
    }

private:
    void drain() {
        char buffer[8192];
        ssize_t n = 0;
        while (reading_ && (n = read(master_, buffer, sizeof buffer)) > 0) output_.append(buffer, static_cast<std::size_t>(n));
        while ((n = read(report_, buffer, sizeof buffer)) > 0) reports_.append(buffer, static_cast<std::size_t>(n));
        while ((n = read(err_, buffer, sizeof buffer)) > 0) errors_.append(buffer, static_cast<std::size_t>(n));
    }

    // The shell's part: the body runs as the foreground job; a stop is
    // reported, and the job continued when the test says so.
    [[noreturn]] static void run_job(const ChildLine& line, const std::function<void(const ChildLine&)>& body) {
        signal(SIGTTOU, SIG_IGN);  // a shell may hand the terminal around from the background
        const pid_t job = fork();
        if (job == 0) {
            setpgid(0, 0);
            tcsetpgrp(STDIN_FILENO, getpid());
            signal(SIGTTOU, SIG_DFL);
            body(line);
            _exit(0);
        }
        setpgid(job, job);
        tcsetpgrp(STDIN_FILENO, job);
        for (;;) {
            int status = 0;
            if (waitpid(job, &status, WUNTRACED) != job) _exit(99);
            if (WIFSTOPPED(status)) {
                tcsetpgrp(STDIN_FILENO, getpgrp());
                line.report("stopped");
                while (line.await() != 'c') {
                }
                tcsetpgrp(STDIN_FILENO, job);
                kill(-job, SIGCONT);
                continue;
            }
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status));
        }
    }

    int master_ = -1, slave_ = -1, report_ = -1, control_ = -1, err_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    bool reading_ = true;
    int status_ = 0;
    std::string output_, reports_, errors_;
};

}  // namespace zwerpel::testing
