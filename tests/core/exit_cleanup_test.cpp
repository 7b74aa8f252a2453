/*
 * Runs a small helper program as a child process, because cleanup at the end of a process can only
 * be judged from outside it. The parent reads the child's output through a pipe, sends the signal
 * after "ready" appears, then compares the full text and the exit status.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <string>

namespace {

// A status of -1 means that the child did not exit by itself or that no pipe could be made.
struct ChildRun {
    std::string output;
    int exit_status = -1;
};

// Starts the stand-in program, waits for "ready", sends `signal_number` (0: none)
// and collects everything it prints until it ends.
ChildRun run_child(const char* mode, int signal_number) {
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(EXIT_CLEANUP_CHILD, EXIT_CLEANUP_CHILD, mode, static_cast<char*>(nullptr));
        // Leaves the forked copy at once, without running the test program's own exit handlers.
        _exit(127);
    }
    // While the parent keeps this end open, read never reports the end of output.
    close(out[1]);
    ChildRun run;
    char buffer[256];
    bool signalled = false;
    for (;;) {
        const ssize_t n = read(out[0], buffer, sizeof(buffer));
        if (n <= 0) break;
        run.output.append(buffer, static_cast<std::size_t>(n));
        // Searches the collected text because "ready" may arrive split over two reads.
        if (!signalled && signal_number != 0 && run.output.find("ready\n") != std::string::npos) {
            kill(pid, signal_number);
            signalled = true;
        }
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

struct SignalCase {
    const char* name;
    const char* mode;
    int signal_number;
    const char* expected;
};

class ExitCleanupSignals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(ExitCleanupSignals, ReleasesHeldModifiersAndWithdrawsKeepAwakeOnce) {
    const auto& c = GetParam();
    const ChildRun run = run_child(c.mode, c.signal_number);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, c.expected);
}

// The keys come up in sorted order because the child keeps them in a std::set.
INSTANTIATE_TEST_SUITE_P(
    Ends, ExitCleanupSignals,
    ::testing::Values(
        SignalCase{"sigterm_while_holding", "hold", SIGTERM,
                   "ready\nquit requested\nkey up alt\nkey up shift\nkeep-awake withdrawn\n"},
        SignalCase{"sigint_while_holding", "hold", SIGINT,
                   "ready\nquit requested\nkey up alt\nkey up shift\nkeep-awake withdrawn\n"},
        SignalCase{"sighup_while_holding", "hold", SIGHUP,
                   "ready\nquit requested\nkey up alt\nkey up shift\nkeep-awake withdrawn\n"},
        SignalCase{"signal_before_quit_handler", "early", SIGTERM,
                   "ready\nkey up alt\nkey up shift\nkeep-awake withdrawn\n"},
        SignalCase{"normal_exit_nothing_held", "normal", 0, "ready\nkeep-awake withdrawn\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
#endif
