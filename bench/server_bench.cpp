// zwerpel-server's figures: demos verified per second on one core (the
// replay alone, and through the server's limited child process as a
// submission pays it), the latency of GET /api/scores at the median and the
// 99th percentile under 200 concurrent clients, and the server's memory:
// at rest, after that load, and while 2,000 clients hold connections whose
// answers they never read.
//
//   server_bench ZWERPEL_SERVER
//
// The demo is a whole game of play_game recorded under the headless
// platform, a row key pressed every few ticks.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "console/screen.hpp"
#include "console/timing.hpp"
#include "demo/demo_file.hpp"
#include "demo/recorder.hpp"
#include "demo/verify.hpp"
#include "game/turns.hpp"
#include "platform/headless/headless.hpp"
#include "server/api.hpp"
#include "server/verify/verifier.hpp"

namespace {

using namespace zwerpel;
using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time during a run can't bend a figure.
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A whole game with a row key every 7 ticks, recorded.
demo::Demo record_game() {
    headless::reset();
    init_screen();
    randomize(4321.5);
    // Recording has to be on before play_game starts, since the demo is fetched from last_game
    // once the game is over.
    demo::record_every_game();
    int tick = 0, key = 0;
    observe_game([&](GameMoment moment, TurnEnd next) {
        // Counts every tick of the game across its turns, so keys fall at ticks 7, 14, 21 and so
        // on. They go through the eleven row keys in order, and after "-" the index wraps from 10
        // to 0, back to "1".
        if (moment == GameMoment::TickDue && ++tick % 7 == 0) {
            headless::type(std::string(1, "1234567890-"[key]));
            key = (key + 1) % 11;
        } else if (moment == GameMoment::TurnEnded && next == TurnEnd::GameOver) {
            // The end of the game waits for a key. This one lies ten seconds ahead on the virtual
            // clock, which costs no real time; without it nothing here would answer that wait.
            headless::press(" ", headless::now() + 10'000'000'000);
        }
    });
    play_game();
    // The observer holds references to the local tick and key, so it must be gone before this
    // function returns.
    observe_game(nullptr);
    tap_game({});
    demo::Demo game = *demo::last_game();
    game.name = "Bench";
    return game;
}

// One request on a new connection; its latency in seconds, or -1.
double request(int port, const std::string& text, std::string* body = nullptr) {
    // Taken before the socket exists, so the latency includes connecting as well as the whole
    // reply up to the server's close.
    const auto start = Clock::now();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A reply that stalls for 60 s makes recv fail and ends the read loop, so one stuck connection
    // can't hang the benchmark.
    timeval timeout{60, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    // With MSG_NOSIGNAL a connection the server has already closed gives an error here instead of
    // a SIGPIPE that would end the benchmark.
    send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[65536];
    // Reads until the server closes the connection and doesn't look at the reply's length, so the
    // request text must ask for "Connection: close", as get and post do.
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    // Any status outside 200 to 299 counts as a failure, as does an empty reply.
    if (!reply.starts_with("HTTP/1.1 2")) return -1;
    if (body != nullptr) *body = reply.substr(reply.find("\r\n\r\n") + 4);
    return seconds_since(start);
}

std::string get(const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

std::string post(const std::string& body) {
    return "POST /api/scores HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: application/json\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Reads one number from the kernel's status file of a process. The field is given with its colon:
// for "VmRSS:" the line is cut after the colon and the tab, and stol skips the padding and stops
// before " kB". "Threads:" works the same way but is a plain count. Gives -1 when the process or
// the field isn't there.
long status_kb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(field)) return std::stol(line.substr(std::strlen(field) + 1));
    return -1;
}

// A pid of -1 means no process to stop, and port 0 means the server never told its address.
struct Server {
    pid_t pid = -1;
    int port = 0;
};

// Starts the server on a port the kernel picks (--port 0) and learns which one by reading the
// child's standard output through a pipe until its address appears. The port stays 0 if the output
// ends first.
Server start_server(const std::string& program, const std::vector<std::string>& options) {
    int out[2];
    if (pipe(out) != 0) return {};
    Server server;
    server.pid = fork();
    if (server.pid == 0) {
        // Survives execv, so the server dies with the benchmark even on main's early returns,
        // which don't call stop_server.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(out[1], 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);  // one log line a request: not this table's
        std::vector<std::string> argv = {program, "--port", "0"};
        argv.insert(argv.end(), options.begin(), options.end());
        // These pointers lead into the strings of argv, which must not change or go away before
        // execv.
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only if execv fails. _exit leaves the stdio buffers copied by fork unflushed, so
        // table rows still waiting there aren't printed twice.
        _exit(127);
    }
    // The parent's copy of the write end must be closed, or read would never report the end of the
    // output if the child died early.
    close(out[1]);
    std::string text;
    std::smatch m;
    // The slash after the digits matters: a read that ends in the middle of the port number
    // doesn't match yet, and the loop reads on.
    const std::regex address(R"(http://127\.0\.0\.1:(\d+)/)");
    char buffer[256];
    while (!std::regex_search(text, m, address)) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    // Searched afresh because a match refers into text, and the loop may have left without one.
    if (std::regex_search(text, m, address)) server.port = std::stoi(m[1]);
    return server;
}

void stop_server(Server& server) {
    // Also keeps kill from getting -1, which would signal every process this user may signal.
    if (server.pid <= 0) return;
    kill(server.pid, SIGTERM);
    // Waits until the server has really ended, so its files are no longer in use when the caller
    // goes on.
    waitpid(server.pid, nullptr, 0);
    server.pid = -1;
}

void row(const char* figure, double value, const char* unit, const char* how) {
    std::printf("%-44s %12.2f %-8s %s\n", figure, value, unit, how);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: server_bench ZWERPEL_SERVER\n");
        return 2;
    }
    const std::string program = argv[1];
    std::printf("zwerpel-server on %u processors\n", std::thread::hardware_concurrency());
    std::printf("%-44s %12s %-8s %s\n", "figure", "value", "unit", "method");

    const demo::Demo game = record_game();
    const auto bytes = demo::write_demo(game);
    row("demo of a whole game", static_cast<double>(bytes.size()), "bytes",
        ("a game of play_game with a key every 7 ticks: " + std::to_string(game.keys.size()) + " keys, " +
         std::to_string(game.end_tick) + " ticks, score " + std::to_string(game.score))
            .c_str());
    row("demo in a submission (base64 and JSON)", static_cast<double>(server::encode_base64(bytes).size() + 30),
        "bytes", ("the body limit is " + std::to_string(server::kMaxBodyBytes) + " bytes").c_str());

    // One core for the verification figures.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    cpu_set_t all;
    // The full set of processors is saved before the thread is bound to one, so that it can be
    // restored below.
    sched_getaffinity(0, sizeof all, &all);
    sched_setaffinity(0, sizeof one, &one);
    {
        int count = 0;
        const auto start = Clock::now();
        // The time is checked between whole replays, so the loop runs a little past 3 s; the rate
        // divides by the time really spent, not by 3.
        while (seconds_since(start) < 3) {
            if (!demo::verify_demo(bytes, 1'000'000).ok) return 1;
            ++count;
        }
        row("demos verified per second, the replay alone", count / seconds_since(start), "demos/s",
            "verify_demo in this process, one core, 3 s");
    }
    {
        server::VerifyLimits limits;
        // The same tick limit as in the replay alone, so the difference between the two rates is
        // the cost of the child.
        limits.max_ticks = 1'000'000;
        int count = 0;
        const auto start = Clock::now();
        while (seconds_since(start) < 3) {
            const auto proof = server::prove(program, bytes, limits);
            if (!proof.ok) {
                std::fprintf(stderr, "server_bench: the child refused the demo: %s\n", proof.reason.c_str());
                return 1;
            }
            ++count;
        }
        row("demos verified per second, in the child", count / seconds_since(start), "demos/s",
            "zwerpel-server --verify-demo started with its limits, one core, 3 s");
    }
    // Must come before the server starts: a child inherits the set of processors, and the server
    // and the client threads would otherwise share one core.
    sched_setaffinity(0, sizeof all, &all);

    const auto folder = std::filesystem::temp_directory_path() / ("zwerpel-server-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "site");
    // Both temporary streams close at the end of their statements, so the files are complete
    // before the server starts.
    std::ofstream(folder / "site" / "index.html") << "page";
    std::ofstream(folder / "site" / "big.data") << std::string(4 << 20, 'z');
    // Every client here comes from the loopback address, so the limit per address, like the total,
    // has to lie above the 2,000 connections held open later.
    Server server = start_server(program, {"--db", (folder / "scores.sqlite").string(), "--submissions-per-minute",
                                           "0", "--requests-per-minute", "0", "--connections-per-address", "5000",
                                           "--max-connections", "3000", (folder / "site").string()});
    if (server.port == 0) {
        std::fprintf(stderr, "server_bench: the server did not start\n");
        return 1;
    }
    row("server at rest", static_cast<double>(status_kb(server.pid, "VmRSS:")) / 1024, "MiB", "VmRSS after start");

    // A table of 300 entries, each a proven game.
    for (int i = 0; i < 300; ++i) {
        demo::Demo copy = game;
        copy.name = "Bench " + std::to_string(i);
        // Base64 has no quotes or backslashes, so the demo can stand in the JSON string without
        // escaping.
        const std::string body =
            "{\"name\": \"Speler " + std::to_string(i) + "\", \"demo\": \"" + server::encode_base64(demo::write_demo(copy)) + "\"}";
        if (request(server.port, post(body)) < 0) {
            std::fprintf(stderr, "server_bench: a submission failed\n");
            return 1;
        }
    }

    // 200 clients, each asking for the table again and again for 10 s.
    std::vector<std::vector<double>> latencies(200);
    // Shared by all the client threads, hence atomic. The latencies need no lock: each thread
    // appends to its own vector, and the outer one keeps its size while they run.
    std::atomic<int> failures{0};
    {
        std::vector<std::thread> clients;
        const auto start = Clock::now();
        for (auto& mine : latencies)
            clients.emplace_back([&, &mine = mine] {
                while (seconds_since(start) < 10) {
                    const double t = request(server.port, get("/api/scores"));
                    if (t < 0) ++failures;
                    else mine.push_back(t);
                }
            });
        // The threads use start, latencies and failures by reference, so all must be joined before
        // the block ends and the results are read.
        for (auto& client : clients) client.join();
    }
    std::vector<double> all_latencies;
    for (const auto& mine : latencies) all_latencies.insert(all_latencies.end(), mine.begin(), mine.end());
    std::sort(all_latencies.begin(), all_latencies.end());
    // Picks from the sorted latencies, rounding the index down, and turns seconds into
    // milliseconds. With 1,001 samples the median is index 500 and the 99th percentile index 990.
    const auto at = [&](double q) { return all_latencies[static_cast<std::size_t>(q * (all_latencies.size() - 1))] * 1000; };
    row("GET /api/scores under 200 clients, median", at(0.5), "ms", "the best 100 of 300, a new connection each, 10 s");
    row("GET /api/scores under 200 clients, 99th pct", at(0.99), "ms", "as above");
    row("GET /api/scores under 200 clients", all_latencies.size() / 10.0, "req/s",
        ("answered; " + std::to_string(failures.load()) + " failed").c_str());
    row("server after that load", static_cast<double>(status_kb(server.pid, "VmRSS:")) / 1024, "MiB", "VmRSS");

    // 2,000 clients that ask for a 4 MiB file and never read.
    std::vector<int> idle;
    for (int i = 0; i < 2000; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(server.port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            // A client that can't connect is left out, and the printed row tells how many did.
            continue;
        }
        const std::string text = "GET /big.data HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        // Kept open and unread on purpose, so that the server is left with answers it can't finish
        // sending.
        idle.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    row("server with 2,000 clients that never read", static_cast<double>(status_kb(server.pid, "VmRSS:")) / 1024,
        "MiB", ("VmRSS 3 s after they asked for a 4 MiB file (" + std::to_string(idle.size()) +
                " connected; at most 3000 at once)")
                   .c_str());
    for (const int fd : idle) close(fd);
    // The server's threads end as their connections go.
    std::this_thread::sleep_for(std::chrono::seconds(20));
    request(server.port, get("/index.html"));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    row("server after they closed", static_cast<double>(status_kb(server.pid, "VmRSS:")) / 1024, "MiB",
        ("VmRSS 20 s later, " + std::to_string(status_kb(server.pid, "Threads:")) + " threads").c_str());
    // VmHWM is the kernel's high-water mark of resident memory over the server's whole life, so it
    // has to be read while the process still exists.
    row("server's peak", static_cast<double>(status_kb(server.pid, "VmHWM:")) / 1024, "MiB", "VmHWM");
    stop_server(server);
    std::filesystem::remove_all(folder);
    return 0;
}
