/*
 * Checks the pid-file functions. Create writes the caller's own id and a newline, read returns
 * that id, signalling sends a signal to it, and the alive check answers 1 or 0. Text, empty, zero
 * and out-of-range contents, or a missing file, read as 0 or -1, fail to signal with the open code
 * and count as not alive. An ended process fails with the system code instead. Null names and
 * negative signals give the bad-parameter code.
 */
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "exec_test_support.h"
#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"

namespace {

TEST(PidFile, CreateWritesOwnIdThatReadsBack) {
    tarntest::TempDir dir;
    std::string file = dir.file("self.pid");
    // The longer stale contents must not survive, so the file is truncated rather than overwritten
    // in place.
    tarntest::write_file(file, "stale contents that are longer\n");
    ASSERT_EQ(TLIBCProcPidFileCreate(file.c_str()), 0);
    EXPECT_EQ(tarntest::read_file(file), std::to_string(getpid()) + "\n");
    EXPECT_EQ(TLIBCReadPidFile(file.c_str()), getpid());
    // Signal 0 checks that the process can be signalled without sending anything.
    EXPECT_EQ(TLIBCProcSignalByPidFile(file.c_str(), 0), 0);
    EXPECT_EQ(TLIBCProcAliveByPidFile(file.c_str()), 1);
}

struct PidFileCase {
    const char *name;
    const char *contents; // null: no file
    // This is what TLIBCReadPidFile returns: 0 for contents with no usable number, and -1 for a
    // missing file or a value out of range.
    int readResult;
    int signalCode; // error code of a failed TLIBCProcSignalByPidFile
};

class PidFileContents : public testing::TestWithParam<PidFileCase> {};

TEST_P(PidFileContents, ReadSignalAndAliveAgree) {
    const PidFileCase &c = GetParam();
    tarntest::TempDir dir;
    std::string file = dir.file("daemon.pid");
    if (c.contents != nullptr) {
        tarntest::write_file(file, c.contents);
    }
    EXPECT_EQ(TLIBCReadPidFile(file.c_str()), c.readResult);
    // The code is cleared so that the check after the call sees only what the signal call set.
    TLIBCErrSet(0);
    EXPECT_EQ(TLIBCProcSignalByPidFile(file.c_str(), 0), -1);
    EXPECT_EQ(TLIBCErrGet(), c.signalCode);
    EXPECT_EQ(TLIBCProcAliveByPidFile(file.c_str()), 0);
}

// The lambda names each instance after its name field, so failures show readable test names.
INSTANTIATE_TEST_SUITE_P(
    PidFile, PidFileContents,
    testing::Values(PidFileCase{"Text", "running\n", 0, TLIBC_ERR_OPEN},
                    PidFileCase{"Empty", "", 0, TLIBC_ERR_OPEN},
                    PidFileCase{"Missing", nullptr, -1, TLIBC_ERR_OPEN},
                    // kill(0) would signal the whole process group.
                    PidFileCase{"Zero", "0\n", 0, TLIBC_ERR_OPEN},
                    // "%u" reads it; as a process id it is -1, which kill() takes as "all".
                    PidFileCase{"AllProcesses", "4294967295\n", -1, TLIBC_ERR_OPEN}),
    [](const testing::TestParamInfo<PidFileCase> &test) { return std::string(test.param.name); });

TEST(PidFile, EndedProcessCannotBeSignalled) {
    tarntest::TempDir dir;
    std::string file = dir.file("ended.pid");
    // The file reads fine and only the signal call fails, so the code is the system one rather
    // than the open one.
    tarntest::write_file(file, std::to_string(exectest::ended_process_id()) + "\n");
    TLIBCErrSet(0);
    EXPECT_EQ(TLIBCProcSignalByPidFile(file.c_str(), 0), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_SYSTEM);
    EXPECT_EQ(TLIBCProcAliveByPidFile(file.c_str()), 0);
}

TEST(PidFile, SignalReachesTheProcess) {
    tarntest::TempDir dir;
    std::string file = dir.file("child.pid");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child waits until a signal arrives. SIGTERM's default action then ends it, as
        // WIFSIGNALED shows.
        pause();
        _exit(0);
    }
    tarntest::write_file(file, std::to_string(child) + "\n");
    EXPECT_EQ(TLIBCProcSignalByPidFile(file.c_str(), SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(PidFile, BadParameters) {
    tarntest::TempDir dir;
    std::string file = dir.file("x.pid");
    EXPECT_EQ(TLIBCReadPidFile(nullptr), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    TLIBCErrSet(0);
    EXPECT_EQ(TLIBCProcSignalByPidFile(nullptr, 0), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    TLIBCErrSet(0);
    // The file does not exist, yet the code is bad-parameter, so a negative signal number is
    // refused before the file is opened.
    EXPECT_EQ(TLIBCProcSignalByPidFile(file.c_str(), -1), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    TLIBCErrSet(0);
    EXPECT_EQ(TLIBCProcPidFileCreate(nullptr), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
}

TEST(PidFile, CreateInMissingDirectoryFails) {
    tarntest::TempDir dir;
    EXPECT_EQ(TLIBCProcPidFileCreate(dir.file("missing/x.pid").c_str()), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_OPEN);
}

TEST(ProcIsAliveByPid, AnswersByProcessId) {
    EXPECT_EQ(TLIBCProcIsAliveByPid(getpid()), 1);
    // Init always exists; signalling it may be refused, which still counts as alive.
    EXPECT_EQ(TLIBCProcIsAliveByPid(1), 1);
    EXPECT_EQ(TLIBCProcIsAliveByPid(exectest::ended_process_id()), 0);
    // Not process ids: kill() would take them as process groups.
    EXPECT_EQ(TLIBCProcIsAliveByPid(0), 0);
    EXPECT_EQ(TLIBCProcIsAliveByPid(-1), 0);
}

} // namespace
