// zwerpel-server: the page's static site and the world table's API.
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "server/api.hpp"
#include "server/http_server.hpp"
#include "server/options.hpp"
#include "server/site.hpp"
#include "server/store/store.hpp"
#include "server/verify/verifier.hpp"

using namespace zwerpel::server;

namespace {

// A replay may run this many ticks (18.2 a second): four hours of play, far
// past any real game, so a demo that never ends stops here.
constexpr std::uint64_t kMaxTicks = 4ull * 3600 * 182065 / 10000;

VerifyLimits replay_limits() {
    VerifyLimits limits;
    limits.max_ticks = kMaxTicks;
    limits.child.cpu_seconds = 10;
    limits.child.wall_milliseconds = 30000;
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves terabytes of address space for its shadow
    // memory: a sanitised build leaves the address space unbounded.
    limits.child.address_space = 0;
#else
    limits.child.address_space = 512ull << 20;
#endif
    return limits;
}

int fail(const std::string& line, int status = 1) {
    std::fprintf(stderr, "zwerpel-server: %s\n", line.c_str());
    return status;
}

std::string own_program() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "/proc/self/exe";
    path[n] = '\0';
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    // A full disk or a file size limit makes a write fail instead of ending
    // the server; a client that hangs up is an error of that one request.
    signal(SIGXFSZ, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);

    std::string why;
    const auto options = parse_options(std::vector<std::string>(argv + 1, argv + argc), why);
    if (!options) return fail(why + " (zwerpel-server --help zegt hoe)", 2);
    if (options->help) {
        std::fputs(help_text().c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("zwerpel-server %s\n", ZWERPEL_VERSION);
        return 0;
    }
    if (options->verify_child) return verify_child_main(options->child_max_ticks, kMaxDemoBytes);

    struct stat info {};
    if (stat((options->site + "/index.html").c_str(), &info) != 0) {
        std::fprintf(stderr,
                     "gebruik: zwerpel-server [OPTIES] MAP; de map moet index.html bevatten (maak hem eerst met make "
                     "web)\n");
        return 2;
    }

    // Each connection holds a socket and perhaps a file: allow what the
    // system allows.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    std::string db = options->db;
    if (db.empty()) {
        const std::string folder = default_data_folder();
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) return fail("de datamap " + folder + " is niet te maken (" + error.message() + ")");
        db = folder + "/scores.sqlite";
    }
    std::unique_ptr<Store> store;
    try {
        store = open_store(db);
    } catch (const StoreError& error) {
        return fail(std::string("de database is niet te openen: ") + error.what());
    }

    std::unique_ptr<Site> site;
    try {
        site = std::make_unique<Site>(options->site);
    } catch (const std::exception& error) {
        return fail(std::string("de site is niet te openen: ") + error.what());
    }

    // The signals that stop the server are taken by this thread alone, so
    // the library's threads, made below, never see them.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);

    ServerSettings settings = options->settings;
    settings.verifier = own_program();
    settings.verify = replay_limits();
    std::unique_ptr<HttpServer> server;
    try {
        server = std::make_unique<HttpServer>(settings, *site, store.get());
    } catch (const std::exception& error) {
        return fail(std::string("de poort is niet te openen (") + error.what() +
                    "); kies een andere met --port (bij make serve-web: PORT=...)");
    }
    std::printf("ZWERPEL staat klaar op %s (Ctrl+C stopt de server)\n", server->url().c_str());
    std::fflush(stdout);

    // Until a stop: every 10 s the memory that ended connections freed goes
    // back to the system (malloc keeps it otherwise, in the arenas of
    // threads that are gone).
    const timespec every{10, 0};
    while (sigtimedwait(&stops, nullptr, &every) < 0) malloc_trim(0);
    server.reset();
    return 0;
}
