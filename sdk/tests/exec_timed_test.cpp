/*
 * Checks TLIBCProcTimedExecWithEnv, which takes a timeout in seconds, a program and a
 * null-terminated list of arguments. It returns the child's exit status, or 255 when the program
 * cannot start. It returns -1 with TLIBC_ERR_CHILD when the child is killed by a signal, and -1
 * with TLIBC_ERR_CHILD_TIMEOUT when it kills a child that is still running at the limit. The child
 * keeps the caller's environment, runs from "/" with its streams on /dev/null in its own session,
 * and gets at most thirty arguments. The caller's SIGCHLD action and its descriptor count are the
 * same after each run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "exec_test_support.h"
#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"

namespace {

using exectest::ReportScript;

// Under sh -c the argument that follows the command is $0, so the pid file named there receives
// the shell's pid. The exec then makes sleep keep that same pid, so the pid recorded is the one
// the timeout must kill.
constexpr char kSleeper[] = "echo $$ >\"$0\"; exec sleep 30";

TEST(TimedExec, ReturnsExitStatus) {
    EXPECT_EQ(TLIBCProcTimedExecWithEnv(30, "/bin/sh", "-c", "exit 7", nullptr), 7);
    EXPECT_TRUE(exectest::no_children_left());
}

TEST(TimedExec, MissingProgramIsExitStatus255) {
    // Same status as TLIBCExec gives for a program that cannot start.
    EXPECT_EQ(TLIBCProcTimedExecWithEnv(30, "/nonexistent/tarn-program", nullptr), 255);
}

TEST(TimedExec, ProgramKilledBySignalIsChildFailure) {
    TLIBCErrSet(0);
    EXPECT_EQ(TLIBCProcTimedExecWithEnv(30, "/bin/sh", "-c", "kill -KILL $$", nullptr), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_CHILD);
}

TEST(TimedExec, ChildKeepsEnvironmentRunsFromRootWithStreamsOnNull) {
    tarntest::TempDir dir;
    ReportScript script(dir);
    ASSERT_EQ(setenv("TARN_TIMED_KEPT", "yes", 1), 0);
    int result = TLIBCProcTimedExecWithEnv(30, "/bin/sh", script.path().c_str(),
                                           script.out().c_str(), "two words", nullptr);
    unsetenv("TARN_TIMED_KEPT");

    ASSERT_EQ(result, 0);
    EXPECT_EQ(script.read(".args"), script.out() + "\ntwo words\n");
    EXPECT_NE(script.read(".env").find("TARN_TIMED_KEPT=yes\n"), std::string::npos);
    EXPECT_EQ(script.read(".cwd"), "/\n");
    EXPECT_EQ(script.read(".fds"), "/dev/null\n/dev/null\n/dev/null\n");
    EXPECT_EQ(script.read(".sid"), script.read(".pid"));
}

TEST(TimedExec, UsesAtMostThirtyArguments) {
    tarntest::TempDir dir;
    ReportScript script(dir);
    const std::string out = script.out();
    // The script and its report prefix are the first two of the thirty.
    const char *s = script.path().c_str();
    const char *o = out.c_str();
    // Thirty-two arguments follow the program. Only s, o and a3 to a30 are passed, so .args, which
    // lists $1 onward, holds the prefix and then a3 to a30, while a31 and a32 are dropped.
    int result = TLIBCProcTimedExecWithEnv(
        30, "/bin/sh", s, o, "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10", "a11", "a12", "a13",
        "a14", "a15", "a16", "a17", "a18", "a19", "a20", "a21", "a22", "a23", "a24", "a25", "a26",
        "a27", "a28", "a29", "a30", "a31", "a32", nullptr);
    ASSERT_EQ(result, 0);
    std::string expected = out + "\n";
    for (int i = 3; i <= 30; ++i) {
        expected += "a" + std::to_string(i) + "\n";
    }
    EXPECT_EQ(script.read(".args"), expected);
}

TEST(TimedExec, KillsProgramAfterTimeout) {
    tarntest::TempDir dir;
    std::string pidFile = dir.file("sleeper.pid");
    TLIBCErrSet(0);

    // The one-second limit ends long before the thirty-second sleep.
    EXPECT_EQ(TLIBCProcTimedExecWithEnv(1, "/bin/sh", "-c", kSleeper, pidFile.c_str(), nullptr),
              -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_CHILD_TIMEOUT);

    int sleeper = atoi(tarntest::read_file(pidFile).c_str());
    ASSERT_GT(sleeper, 0);
    // kill with signal 0 only checks whether the process exists; ESRCH shows the sleeper was
    // killed and is gone.
    EXPECT_EQ(kill(sleeper, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_TRUE(exectest::no_children_left());
}

// Any child of the process wakes the timed wait up; that must not lift the time limit.
TEST(TimedExec, OtherChildEndingKeepsTheTimeLimit) {
    tarntest::TempDir dir;
    std::string pidFile = dir.file("sleeper.pid");
    // A second child of the test process exits with status 6 after 300 ms, well inside the
    // two-second limit.
    pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        usleep(300 * 1000);
        _exit(6);
    }

    EXPECT_EQ(TLIBCProcTimedExecWithEnv(2, "/bin/sh", "-c", kSleeper, pidFile.c_str(), nullptr),
              -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_CHILD_TIMEOUT);

    // The other child's status is still there for its owner.
    int status = 0;
    // Getting status 6 here shows the timed call did not reap the other child.
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_EQ(WEXITSTATUS(status), 6);
}

void caller_handler(int) {}

// The previous SIGCHLD action comes back and the notification pipe is closed, whether the
// program ended or was killed.
TEST(TimedExec, RestoresSigchldActionAndClosesItsPipe) {
    tarntest::TempDir dir;
    std::string pidFile = dir.file("sleeper.pid");
    exectest::SigchldRestorer restorer;
    // SA_RESTART is set so the later check proves the flags came back, not just the handler.
    exectest::set_sigchld(caller_handler, SA_RESTART);
    // Counted before both runs; an equal count afterwards shows the notification pipe was closed
    // on the normal path and on the timeout path.
    int descriptors = exectest::open_descriptor_count();

    EXPECT_EQ(TLIBCProcTimedExecWithEnv(30, "/bin/sh", "-c", "exit 0", nullptr), 0);
    EXPECT_EQ(TLIBCProcTimedExecWithEnv(1, "/bin/sh", "-c", kSleeper, pidFile.c_str(), nullptr),
              -1);

    struct sigaction after = exectest::current_sigchld();
    EXPECT_EQ(after.sa_handler, caller_handler);
    EXPECT_TRUE(after.sa_flags & SA_RESTART);
    EXPECT_EQ(exectest::open_descriptor_count(), descriptors);
}

struct BadTimedCase {
    const char *name;
    unsigned long timeout;
    const char *prog;
};

class TimedExecBadParameter : public testing::TestWithParam<BadTimedCase> {};

TEST_P(TimedExecBadParameter, FailsWithoutRunning) {
    const BadTimedCase &c = GetParam();
    TLIBCErrSet(0);
    EXPECT_EQ(TLIBCProcTimedExecWithEnv(c.timeout, c.prog, nullptr), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    EXPECT_TRUE(exectest::no_children_left());
}

// A zero timeout, a null program and an empty program are each refused with
// TLIBC_ERR_BAD_PARAMETER, and no child is started.
INSTANTIATE_TEST_SUITE_P(TimedExec, TimedExecBadParameter,
                         testing::Values(BadTimedCase{"ZeroTimeout", 0, "/bin/true"},
                                         BadTimedCase{"NullProgram", 5, nullptr},
                                         BadTimedCase{"EmptyProgram", 5, ""}),
                         [](const testing::TestParamInfo<BadTimedCase> &test) {
                             return std::string(test.param.name);
                         });

} // namespace
