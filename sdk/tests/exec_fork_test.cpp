/*
 * Checks the two fork helpers. TLIBCProcFork returns the child id to the parent and 0 to the
 * child, whose descriptors 0 to 2 are on /dev/null. TLIBCProcForkChildNoWait returns 1 to the
 * caller and 0 in a grandchild whose parent is not the caller. The caller is left with no child of
 * its own, yet another child's status is still there for waitpid. The grandchild reports through a
 * file that the test waits for.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "exec_test_support.h"
#include "tarnsdk/exec.h"

namespace {

/* True when descriptors 0, 1 and 2 all are "/dev/null". */
bool standard_streams_on_null() {
    // A stream counts as /dev/null when it is a character device with the same device number as
    // /dev/null.
    struct stat null {};
    if (stat("/dev/null", &null) != 0) {
        return false;
    }
    for (int fd = 0; fd <= 2; ++fd) {
        struct stat st {};
        if (fstat(fd, &st) != 0 || st.st_rdev != null.st_rdev || !S_ISCHR(st.st_mode)) {
            return false;
        }
    }
    return true;
}

TEST(ProcFork, ChildHasStandardStreamsOnNull) {
    int child = TLIBCProcFork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child leaves with _exit so it skips the test framework's exit handling, and its exit
        // status carries the result to the parent.
        _exit(standard_streams_on_null() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

/* In the detached grandchild: records its parent and its streams, then ends. */
[[noreturn]] void report_and_exit(const std::string &reportFile) {
    // Writing under a temporary name and renaming makes the report appear complete at once, so the
    // waiting test never reads a partial line.
    std::string temp = reportFile + ".tmp";
    if (FILE *out = fopen(temp.c_str(), "w")) {
        fprintf(out, "%d %d\n", static_cast<int>(getppid()), standard_streams_on_null() ? 1 : 0);
        fclose(out);
        rename(temp.c_str(), reportFile.c_str());
    }
    _exit(0);
}

TEST(ProcForkChildNoWait, CallerGetsOneAndNoChildWhileGrandchildRunsDetached) {
    tarntest::TempDir dir;
    std::string report = dir.file("grandchild");
    int result = TLIBCProcForkChildNoWait();
    if (result == 0) {
        report_and_exit(report);
    }
    ASSERT_EQ(result, 1);
    EXPECT_TRUE(exectest::no_children_left());

    ASSERT_TRUE(exectest::wait_for_file(report));
    int parent = 0;
    int onNull = 0;
    ASSERT_EQ(sscanf(tarntest::read_file(report).c_str(), "%d %d", &parent, &onNull), 2);
    // The grandchild's parent differs from the test process, which shows that it is detached from
    // the caller.
    EXPECT_NE(parent, getpid());
    EXPECT_EQ(onNull, 1);
}

// The caller reaps only its own intermediate child, never another child's status.
TEST(ProcForkChildNoWait, LeavesOtherChildStatusToItsOwner) {
    pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        _exit(5);
    }
    siginfo_t info{};
    // WNOWAIT waits for the other child to end but leaves its status uncollected. If the helper
    // reaped it, the waitpid below would fail.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(other), &info, WEXITED | WNOWAIT), 0);

    int result = TLIBCProcForkChildNoWait();
    if (result == 0) {
        _exit(0);
    }
    ASSERT_EQ(result, 1);

    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_EQ(WEXITSTATUS(status), 5);
    EXPECT_TRUE(exectest::no_children_left());
}

} // namespace
