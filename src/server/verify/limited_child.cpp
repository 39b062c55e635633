#include "server/verify/limited_child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace zwerpel::server {
namespace {

// The input as a file in memory, so a child that never reads it cannot
// block the server and a large one needs no writing loop.
int input_file(std::span<const std::uint8_t> input) {
    const int fd = memfd_create("zwerpel-input", MFD_CLOEXEC);
    if (fd < 0) return -1;
    std::size_t done = 0;
    while (done < input.size()) {
        const ssize_t n = write(fd, input.data() + done, input.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

void set_limit(int resource, rlim_t value) {
    const rlimit limit{value, value};
    setrlimit(resource, &limit);
}

}  // namespace

ChildResult run_limited(const std::vector<std::string>& argv, std::span<const std::uint8_t> input,
                        const ChildLimits& limits) {
    ChildResult result;
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    const int in = input_file(input);
    int out[2];
    if (in < 0 || pipe2(out, O_CLOEXEC) != 0) {
        if (in >= 0) close(in);
        result.why = "geen pijp of geheugenbestand voor het kind";
        return result;
    }
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // The soft CPU limit sends SIGXCPU; the hard one a second later SIGKILL,
    // which no handler stops.
    const rlimit cpu{static_cast<rlim_t>(limits.cpu_seconds), static_cast<rlim_t>(limits.cpu_seconds + 1)};

    const pid_t pid = fork();
    if (pid == 0) {
        // Only calls that are safe after fork() in a threaded program, up to exec.
        setpgid(0, 0);
        dup2(in, 0);
        dup2(out[1], 1);
        if (null >= 0) dup2(null, 2);
        setrlimit(RLIMIT_CPU, &cpu);
        if (limits.address_space != 0) set_limit(RLIMIT_AS, limits.address_space);
        set_limit(RLIMIT_FSIZE, 0);
        set_limit(RLIMIT_CORE, 0);
        set_limit(RLIMIT_NPROC, 0);
        set_limit(RLIMIT_NOFILE, 16);
        execv(args[0], args.data());
        _exit(127);
    }
    close(in);
    close(out[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    if (null >= 0) close(null);
    if (pid < 0) {
        close(out[0]);
        result.why = "fork mislukte";
        return result;
    }
    // Both sides set the group, so a kill never misses a child that has not
    // reached its own setpgid yet.
    setpgid(pid, pid);

    // The child's end is watched through a process descriptor beside its
    // output, so a child that ends while something it started still holds
    // the output open is seen at once.
    const int child_fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.wall_milliseconds);
    bool reading = true, exited = false;
    while (reading || !exited) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.end = ChildResult::End::TimedOut;
            break;
        }
        pollfd watch[2] = {{reading ? out[0] : -1, POLLIN, 0}, {child_fd, POLLIN, 0}};
        // Without a process descriptor (a kernel before 5.3) the child's end
        // is looked for every 10 ms once its output has closed.
        const int wait_ms = child_fd < 0 && !reading ? 10 : static_cast<int>(left.count());
        const int ready = poll(watch, 2, wait_ms);
        if (ready < 0 && errno != EINTR) break;
        if ((watch[1].revents & POLLIN) != 0 || (child_fd < 0 && !reading)) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                result.status = status;
            }
        }
        if (reading && (watch[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char buffer[4096];
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {
                reading = false;
            } else {
                result.output.append(buffer, static_cast<std::size_t>(n));
                if (result.output.size() > limits.output_bytes) {
                    result.output.resize(limits.output_bytes);
                    result.end = ChildResult::End::TooMuchOutput;
                    break;
                }
            }
        }
        // Ended, and what it wrote before that is read: what it left
        // behind holding the output is not waited for.
        if (exited && reading) {
            char buffer[4096];
            for (;;) {
                const ssize_t n = read(out[0], buffer, sizeof buffer);
                if (n <= 0) break;
                result.output.append(buffer, static_cast<std::size_t>(n));
                if (result.output.size() > limits.output_bytes) break;
            }
            if (result.output.size() > limits.output_bytes) {
                result.output.resize(limits.output_bytes);
                result.end = ChildResult::End::TooMuchOutput;
            }
            reading = false;
        }
    }
    close(out[0]);
    if (child_fd >= 0) close(child_fd);
    kill(-pid, SIGKILL);  // the child if it is still there, and anything it left in its group
    int status = result.status;
    if (!exited) {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    result.status = 0;

    if (result.end == ChildResult::End::TimedOut) {
        result.why = "het liep langer dan " + std::to_string(limits.wall_milliseconds) + " ms";
    } else if (result.end == ChildResult::End::TooMuchOutput) {
        result.why = "het schreef meer dan " + std::to_string(limits.output_bytes) + " bytes";
    } else if (WIFEXITED(status)) {
        result.end = ChildResult::End::Exited;
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.end = ChildResult::End::Signalled;
        result.status = WTERMSIG(status);
        result.why = result.status == SIGXCPU || result.status == SIGKILL
                         ? "het liep tegen de processorgrens van " + std::to_string(limits.cpu_seconds) +
                               " s (signaal " + std::to_string(result.status) + ")"
                         : "het stierf aan signaal " + std::to_string(result.status);
    }
    return result;
}

}  // namespace zwerpel::server
