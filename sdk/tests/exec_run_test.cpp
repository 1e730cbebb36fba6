/*
 * Checks that TLIBCExec and TLIBCExecv run a program, reap it, and return its exit status. A run
 * killed by a signal gives -1 with TLIBC_ERR_CHILD. A program that cannot start is status 255 for
 * TLIBCExec but -1 for TLIBCExecv. A TLIBCExec child sees only PATH, runs from "/" with its
 * streams on /dev/null, and leads its own session. A TLIBCExecv child keeps the caller's
 * environment. Most checks run a ReportScript whose report files show what the child saw.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "exec_test_support.h"
#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"

namespace {

using exectest::ReportScript;

// Slots of args that a case leaves out are null, so {"-c", "exit 3"} passes two arguments followed
// by two nulls.
struct ExecCase {
    const char *name;
    const char *prog;
    const char *args[4];
    int expected;
};

class ExecStatus : public testing::TestWithParam<ExecCase> {};

TEST_P(ExecStatus, ReturnsExitStatusOrFailure) {
    const ExecCase &c = GetParam();
    // Clearing the code first lets the next check require that any result other than -1 leaves the
    // code at 0.
    TLIBCErrSet(0);
    EXPECT_EQ(TLIBCExec(c.prog, c.args[0], c.args[1], c.args[2], c.args[3]), c.expected);
    EXPECT_EQ(TLIBCErrGet(), c.expected == -1 ? TLIBC_ERR_CHILD : 0);
    // Passes only if the call reaped its own child.
    EXPECT_TRUE(exectest::no_children_left());
}

// The last argument names each instance after its name field, for example ExecStatus.ExitThree.
INSTANTIATE_TEST_SUITE_P(
    Exec, ExecStatus,
    testing::Values(ExecCase{"ExitThree", "/bin/sh", {"-c", "exit 3"}, 3},
                    ExecCase{"Success", "/bin/sh", {"-c", "exit 0"}, 0},
                    // A program that cannot be started is the child's exit status 255.
                    ExecCase{"MissingProgram", "/nonexistent/tarn-program", {}, 255},
                    ExecCase{"KilledBySignal", "/bin/sh", {"-c", "kill -KILL $$"}, -1}),
    [](const testing::TestParamInfo<ExecCase> &test) { return std::string(test.param.name); });

TEST(Exec, NullEndsTheArgumentList) {
    tarntest::TempDir dir;
    ReportScript script(dir);
    // The null in the third slot ends the list, so "fourth" never reaches the script and .args
    // holds only the report prefix.
    ASSERT_EQ(TLIBCExec("/bin/sh", script.path().c_str(), script.out().c_str(), nullptr, "fourth"),
              0);
    EXPECT_EQ(script.read(".args"), script.out() + "\n");
}

TEST(Exec, PassesAllFourArguments) {
    tarntest::TempDir dir;
    ReportScript script(dir);
    ASSERT_EQ(TLIBCExec("/bin/sh", script.path().c_str(), script.out().c_str(), "two", "three"), 0);
    EXPECT_EQ(script.read(".args"), script.out() + "\ntwo\nthree\n");
}

TEST(Exec, ChildSeesOnlyPathRootAndNullStreamsInItsOwnSession) {
    tarntest::TempDir dir;
    ReportScript script(dir);
    // The variable is set in the test process so that .env can show it was dropped: the child's
    // whole environment must be the single PATH line.
    ASSERT_EQ(setenv("TARN_EXEC_SECRET", "kept-from-child", 1), 0);
    const char *path = getenv("PATH");
    ASSERT_NE(path, nullptr);

    int result =
        TLIBCExec("/bin/sh", script.path().c_str(), script.out().c_str(), nullptr, nullptr);
    // Unset before any assertion, so that a failing ASSERT cannot leave the variable set for later
    // tests.
    unsetenv("TARN_EXEC_SECRET");

    ASSERT_EQ(result, 0);
    EXPECT_EQ(script.read(".env"), std::string("PATH=") + path + "\n");
    EXPECT_EQ(script.read(".cwd"), "/\n");
    EXPECT_EQ(script.read(".fds"), "/dev/null\n/dev/null\n/dev/null\n");
    // A session id equal to the process id means the script leads its own session.
    EXPECT_EQ(script.read(".sid"), script.read(".pid"));
}

TEST(Exec, NullProgramIsBadParameter) {
    EXPECT_EQ(TLIBCExec(nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
}

// Does nothing; it only gives a real handler address distinct from SIG_IGN and SIG_DFL.
void count_sigchld(int) {}

struct SigchldCase {
    const char *name;
    void (*handler)(int);
    int flags;
};

class ExecSigchld : public testing::TestWithParam<SigchldCase> {};

// A caller that lets the kernel reap its children still gets the real status, and gets its
// own SIGCHLD action back.
TEST_P(ExecSigchld, StatusIsRealAndCallerActionIsRestored) {
    const SigchldCase &c = GetParam();
    // Puts back the test process's SIGCHLD action when the test ends, even if an expectation
    // fails.
    exectest::SigchldRestorer restorer;
    exectest::set_sigchld(c.handler, c.flags);

    EXPECT_EQ(TLIBCExec("/bin/sh", "-c", "exit 3", nullptr, nullptr), 3);
    const char *const argv[] = {"sh", "-c", "exit 4", nullptr};
    // The third argument 1 makes TLIBCExecv wait and return the exit status.
    EXPECT_EQ(TLIBCExecv("/bin/sh", argv, 1), 4);

    struct sigaction after = exectest::current_sigchld();
    EXPECT_EQ(after.sa_handler, c.handler);
    // Only the SA_NOCLDWAIT bit is compared, not the whole flag word.
    EXPECT_EQ(after.sa_flags & SA_NOCLDWAIT, c.flags & SA_NOCLDWAIT);
}

INSTANTIATE_TEST_SUITE_P(
    Exec, ExecSigchld,
    testing::Values(SigchldCase{"IgnoredNoChildWait", SIG_IGN, SA_NOCLDWAIT},
                    SigchldCase{"Ignored", SIG_IGN, 0},
                    SigchldCase{"HandlerNoChildWait", count_sigchld, SA_NOCLDWAIT},
                    SigchldCase{"Default", SIG_DFL, 0}),
    [](const testing::TestParamInfo<SigchldCase> &test) { return std::string(test.param.name); });

TEST(Execv, WaitsForExitStatus) {
    const char *const argv[] = {"sh", "-c", "exit 4", nullptr};
    EXPECT_EQ(TLIBCExecv("/bin/sh", argv, 1), 4);
    EXPECT_TRUE(exectest::no_children_left());
}

TEST(Execv, ProgramThatCannotStartEndsAbnormally) {
    const char *const argv[] = {"tarn-program", nullptr};
    // Unlike TLIBCExec, which gives 255 for the same case, TLIBCExecv returns -1.
    EXPECT_EQ(TLIBCExecv("/nonexistent/tarn-program", argv, 1), -1);
}

TEST(Execv, ChildKeepsEnvironmentWithStreamsOnNull) {
    tarntest::TempDir dir;
    ReportScript script(dir);
    const std::string out = script.out();
    // "a b" stays a single argument, so .args shows it as one line that contains a space.
    const char *const argv[] = {"sh", script.path().c_str(), out.c_str(), "a b", nullptr};
    ASSERT_EQ(setenv("TARN_EXECV_KEPT", "yes", 1), 0);
    int result = TLIBCExecv("/bin/sh", argv, 1);
    unsetenv("TARN_EXECV_KEPT");

    ASSERT_EQ(result, 0);
    EXPECT_EQ(script.read(".args"), out + "\na b\n");
    EXPECT_NE(script.read(".env").find("TARN_EXECV_KEPT=yes\n"), std::string::npos);
    EXPECT_EQ(script.read(".fds"), "/dev/null\n/dev/null\n/dev/null\n");
}

// Without waiting the program still runs, and no child is left for the caller to reap.
TEST(Execv, WithoutWaitLeavesNoChildBehind) {
    tarntest::TempDir dir;
    ReportScript script(dir);
    const std::string out = script.out();
    const char *const argv[] = {"sh", script.path().c_str(), out.c_str(), nullptr};

    EXPECT_EQ(TLIBCExecv("/bin/sh", argv, 0), 0);
    EXPECT_TRUE(exectest::no_children_left());
    // The script writes .done last, so once it exists .args is complete; the wait is bounded at
    // 200 polls of 50 ms.
    ASSERT_TRUE(exectest::wait_for_file(out + ".done"));
    EXPECT_EQ(script.read(".args"), out + "\n");
}

TEST(Execv, NullArgumentsAreBadParameters) {
    const char *const argv[] = {"sh", nullptr};
    EXPECT_EQ(TLIBCExecv(nullptr, argv, 1), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    // Cleared between calls so that the second check sees only the code set by the second call.
    TLIBCErrSet(0);
    EXPECT_EQ(TLIBCExecv("/bin/sh", nullptr, 1), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
}

} // namespace
