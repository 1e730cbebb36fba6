/*
 * Checks TLIBCProcGetByPid, which fills a TLIBPROCINFO from the pid already set in it: name,
 * state, parent id and the real and effective user and group ids. Also checks
 * TLIBCProcModuleIsLoad, which answers 1 when the module has a directory under /sys/module and 0
 * when it does not. A null record, a zero pid, and a null or empty module name give -1 and the
 * bad-parameter code.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "exec_test_support.h"
#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"

namespace {

TEST(ProcGetByPid, FillsOwnProcess) {
    TLIBPROCINFO info{};
    info.pid = getpid();
    ASSERT_EQ(TLIBCProcGetByPid(&info), 0);

    std::string comm = tarntest::read_file("/proc/self/comm");
    // comm ends with a newline, so it is cut off before comparing with szName.
    comm = comm.substr(0, comm.find('\n'));
    EXPECT_EQ(std::string(info.szName), comm);
    // The process is running while it reads its own state, so the state is 'R'.
    EXPECT_EQ(info.state, 'R');
    EXPECT_EQ(info.ppid, getppid());
    EXPECT_EQ(info.uid, static_cast<int32_t>(getuid()));
    EXPECT_EQ(info.euid, static_cast<int32_t>(geteuid()));
    EXPECT_EQ(info.gid, static_cast<int32_t>(getgid()));
    EXPECT_EQ(info.egid, static_cast<int32_t>(getegid()));
}

TEST(ProcGetByPid, ReportsStoppedChildAndItsParent) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (;;) {
            pause();
        }
    }
    ASSERT_EQ(kill(child, SIGSTOP), 0);
    int status = 0;
    // Waiting with WUNTRACED until the stop is reported makes sure the state is 'T' before the
    // query runs.
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);

    TLIBPROCINFO info{};
    info.pid = child;
    int result = TLIBCProcGetByPid(&info);
    // The child is killed and reaped before the asserts, because a failing ASSERT returns early
    // and would leave it stopped.
    kill(child, SIGKILL);
    waitpid(child, &status, 0);

    ASSERT_EQ(result, 0);
    EXPECT_EQ(info.state, 'T');
    EXPECT_EQ(info.ppid, getpid());
}

TEST(ProcGetByPid, EndedProcessFails) {
    TLIBPROCINFO info{};
    info.pid = exectest::ended_process_id();
    EXPECT_EQ(TLIBCProcGetByPid(&info), -1);
}

TEST(ProcGetByPid, BadParameters) {
    TLIBCErrSet(0);
    EXPECT_EQ(TLIBCProcGetByPid(nullptr), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    TLIBPROCINFO info{};
    TLIBCErrSet(0);
    // A zeroed record has pid 0, which counts as a bad parameter.
    EXPECT_EQ(TLIBCProcGetByPid(&info), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
}

TEST(ProcModuleIsLoad, MissingModuleIsNotLoaded) {
    TLIBCErrSet(0);
    EXPECT_EQ(TLIBCProcModuleIsLoad("tarn_no_such_module"), 0);
    // A missing module is a plain 0, not a failure, so no error code is set.
    EXPECT_EQ(TLIBCErrGet(), 0);
}

TEST(ProcModuleIsLoad, ModuleDirectoryMeansLoaded) {
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/sys/module", error)) {
        if (entry.is_directory()) {
            EXPECT_EQ(TLIBCProcModuleIsLoad(entry.path().filename().c_str()), 1);
            return;
        }
    }
    GTEST_SKIP() << "no module directory under /sys/module";
}

TEST(ProcModuleIsLoad, BadParameters) {
    TLIBCErrSet(0);
    EXPECT_EQ(TLIBCProcModuleIsLoad(nullptr), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    TLIBCErrSet(0);
    EXPECT_EQ(TLIBCProcModuleIsLoad(""), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
}

} // namespace
