// One reset puts back every piece of program state: after other sessions and
// a reset, a session plays exactly as in a process that has run nothing else.
// A value some module keeps and the reset forgets shows as a different digest.
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/file_faults.hpp"
#include "support/session.hpp"

namespace zwerpel::testing {
namespace {

// What the fresh-session program prints, or what went wrong.
std::string fresh_process_output() {
    int out[2];
    if (pipe(out) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(ZWERPEL_FRESH_SESSION, ZWERPEL_FRESH_SESSION, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "fresh session failed: status " + std::to_string(status);
    return text;
}

TEST(ProgramState, AfterOtherSessionsAndAResetASessionPlaysAsInAFreshProcess) {
    const std::string fresh = fresh_process_output();
    ScopedWorkDir dir;

    // Sessions that leave a saved table, scores, a last key, menu choices,
    // tones and type-ahead behind; then leftovers no session leaves.
    headless::reset();
    const std::string other = play_session({tick_start_ns(900'000), "1", 5, "Abc"});
    headless::reset();
    play_session({tick_start_ns(7'000), "2x3y1", 11, "Q"});
    script_rnd({0.9, 0.1, 0.7});
    install_file_faults().open_read_only = EIO;
    LastError = 5;
    headless::type("zz");
    key_waiting();

    headless::reset();
    const std::string state = state_dump();
    const std::string session = play_session(kReferenceSession);
    EXPECT_EQ(state + "\n" + session + "\n", fresh);
    EXPECT_NE(fresh.find("\nstatus 0 "), std::string::npos) << "the session ends with choice 9: " << fresh;
    EXPECT_EQ(fresh.find(other), std::string::npos) << "the sessions must differ for the comparison to show anything";
}

}  // namespace
}  // namespace zwerpel::testing
