// zwerpel-server as a process of the test: started with a site folder and
// the given options, its address read from the line it prints, its log kept
// in a file; ended (SIGTERM, then SIGKILL) when the object goes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/work_dir.hpp"

namespace zwerpel::testing {

class ServerProcess {
public:
    // `file_size_limit` > 0: RLIMIT_FSIZE for the server (a full disk).
    ServerProcess(const std::string& program, const std::vector<std::string>& options, const std::string& site,
                  const std::string& log, rlim_t file_size_limit = 0)
        : log_(log) {
        std::vector<std::string> argv = {program, "--port", "0"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(site);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            // A test that dies takes its server with it.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], 1);
            const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (err >= 0) dup2(err, 2);
            if (file_size_limit > 0) {
                const rlimit limit{file_size_limit, file_size_limit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            execv(args[0], args.data());
            _exit(127);
        }
        close(out[1]);
        // The address line, or the server's end, within a minute.
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const std::regex address(R"(http://127\.0\.0\.1:(\d+)/)");
        std::smatch m;
        while (!std::regex_search(text, m, address)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{out[0], POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[512];
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        close(out[0]);
        if (!std::regex_search(text, m, address)) {
            stop();
            throw std::runtime_error("zwerpel-server printed no address: " + text + read_file(log));
        }
        port_ = std::stoi(m[1]);
    }
    ~ServerProcess() { stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string log() const { return read_file(log_); }

    // Whether it still runs (it is reaped when it has ended).
    bool running() {
        if (pid_ <= 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
            pid_ = -1;
            return false;
        }
        return true;
    }

    // Kills it at once, as a crash or a power cut would.
    void kill_hard() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        pid_ = -1;
    }

    // Asks it to stop; SIGKILL when it has not within 30 s.
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        kill_hard();
    }
    int status() const { return status_; }

private:
    std::string log_;
    pid_t pid_ = -1;
    int port_ = 0;
    int status_ = 0;
};

}  // namespace zwerpel::testing
