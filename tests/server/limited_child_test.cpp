// The replay's child process against children that try to escape its
// limits: spinning, eating memory, ignoring the CPU signal, sleeping,
// flooding their output, leaving a process behind, writing a file.
// The hostile children are small scripts, so the limits are tested on a
// program built without the sanitisers' own memory needs.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "server/verify/limited_child.hpp"
#include "support/work_dir.hpp"

namespace zwerpel::server {
namespace {

using End = ChildResult::End;

std::vector<std::string> python(const std::string& code) { return {"/usr/bin/python3", "-c", code}; }
std::vector<std::string> shell(const std::string& code) { return {"/bin/sh", "-c", code}; }

ChildLimits small() {
    ChildLimits limits;
    limits.cpu_seconds = 1;
    limits.address_space = 256u << 20;
    limits.wall_milliseconds = 20000;
    limits.output_bytes = 1024;
    return limits;
}

TEST(LimitedChild, EachWayOutEndsInItsLimit) {
    struct Case {
        const char* what;
        std::vector<std::string> argv;
        End end;
    };
    const Case cases[] = {
        {"spins", shell("while :; do :; done"), End::Signalled},
        {"ignores the CPU signal and spins", python("import signal\nsignal.signal(signal.SIGXCPU, signal.SIG_IGN)\nwhile True: pass"),
         End::Signalled},
        {"floods its output", {"/usr/bin/yes"}, End::TooMuchOutput},
    };
    for (const auto& c : cases) {
        const auto result = run_limited(c.argv, {}, small());
        EXPECT_EQ(result.end, c.end) << c.what << ": " << result.why;
        EXPECT_FALSE(result.why.empty()) << c.what;
        EXPECT_LE(result.output.size(), small().output_bytes) << c.what;
    }
}

TEST(LimitedChild, AChildThatSleepsIsKilledAtItsWallTime) {
    ChildLimits limits = small();
    limits.wall_milliseconds = 300;
    const auto started = std::chrono::steady_clock::now();
    const auto result = run_limited(shell("sleep 600"), {}, limits);
    EXPECT_EQ(result.end, End::TimedOut) << result.why;
    // Far less than the sleep: it was killed, not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(300));
}

TEST(LimitedChild, MemoryPastTheAddressSpaceIsNotGiven) {
    const auto result = run_limited(
        python("try:\n  x = bytearray(1 << 30)\n  print('got it')\nexcept MemoryError:\n  print('refused')"), {},
        small());
    EXPECT_EQ(result.end, End::Exited) << result.why;
    EXPECT_EQ(result.output, "refused\n");
}

TEST(LimitedChild, NothingItStartedOutlivesIt) {
    // As root the process limit does not hold, so the child may start one:
    // its group is killed when it ends. As another user it cannot start one.
    const auto result = run_limited(shell("sleep 600 & echo $!"), {}, small());
    ASSERT_EQ(result.end, End::Exited) << result.why;
    if (result.output.empty() || result.output == "\n") return;
    const pid_t left = std::stoi(result.output);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (kill(left, 0) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(kill(left, 0), 0) << "process " << left << " outlived its parent";
}

TEST(LimitedChild, ItWritesNoFileAndReadsItsInputWhole) {
    testing::ScopedTempDir dir;
    const auto file = (dir.path() / "written").string();
    run_limited(shell("echo something > " + file), {}, small());
    EXPECT_TRUE(!std::filesystem::exists(file) || std::filesystem::file_size(file) == 0);

    // An input much larger than a pipe holds, read back through a digest.
    std::vector<std::uint8_t> input(300000);
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<std::uint8_t>(i * 7);
    const auto read = run_limited({"/usr/bin/wc", "-c"}, input, small());
    EXPECT_EQ(read.end, End::Exited) << read.why;
    EXPECT_EQ(read.output, "300000\n");
}

TEST(LimitedChild, AProgramThatIsNotThereFailsWithoutHanging) {
    const auto result = run_limited({"/nonexistent/program"}, {}, small());
    EXPECT_EQ(result.end, End::Exited);
    EXPECT_EQ(result.status, 127);
}

}  // namespace
}  // namespace zwerpel::server
