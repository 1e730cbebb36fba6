// A task's command through the shell, under the account of the task's owner.
#include "command_run.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "arg_check.h"
#include "tarnsched.h"
#include "unique_fd.h"

namespace tarnsched {
namespace {

struct Account {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string name;
    std::string home = "/";
};

// Looks the owner up with getpwuid_r into a 16 KiB buffer; when root is not found it keeps the
// Account defaults: uid and gid 0, an empty name and home "/".
bool find_account(uid_t owner, Account &account) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return owner == 0; // root runs even where the account database is missing
    }
    account = {entry.pw_uid, entry.pw_gid, entry.pw_name, entry.pw_dir};
    return true;
}

/* In the child: streams, identity, then the shell. Only async-signal-safe calls. */
[[noreturn]] void child_exec(const char *szCommand, const Account &account, int reportFd,
                             char *const envp[]) {
    // Standard input, output and error all point at "/dev/null"; if it cannot be opened the
    // inherited streams stay.
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
    }
    // setsid puts the shell in a new session, apart from the caller's controlling terminal.
    setsid();
    // Groups are set before setuid because a process whose uid has dropped can no longer change
    // them; root skips the switch, so its empty default name is never used.
    if (account.uid != 0 && (initgroups(account.name.c_str(), account.gid) != 0 ||
                             setgid(account.gid) != 0 || setuid(account.uid) != 0)) {
        const int error = errno;
        (void)!write(reportFd, &error, sizeof(error));
        _exit(127);
    }
    if (chdir(account.home.c_str()) != 0) {
        (void)!chdir("/");
    }
    const char *argv[] = {"sh", "-c", szCommand, nullptr};
    execve("/bin/sh", const_cast<char *const *>(argv), envp);
    const int error = errno;
    (void)!write(reportFd, &error, sizeof(error));
    _exit(127);
}

void set_comment(char *szComment, int cbComment, int number) {
    std::snprintf(szComment, static_cast<size_t>(cbComment), "%d", number);
}

} // namespace

bool run_arguments_valid(const void *pTask, const int *pStatusCode, char *szComment,
                         int cbComment) {
    if (TLIBC_ARG_INVALID(((void *)0) != pTask, pTask) ||
        TLIBC_ARG_INVALID(((void *)0) != pStatusCode, pStatusCode) ||
        TLIBC_ARG_INVALID(((void *)0) != szComment, szComment) ||
        TLIBC_ARG_INVALID(0 < cbComment, cbComment)) {
        return false;
    }
    szComment[0] = '\0';
    return true;
}

void run_shell_command(const char *szCommand, uid_t owner, int *pStatusCode, char *szComment,
                       int cbComment) {
    *pStatusCode = TARN_SCHED_RUN_NOT_STARTED;
    Account account;
    if (!find_account(owner, account)) {
        return;
    }
    // The environment is built before fork so that the child only needs async-signal-safe calls.
    const std::string home = "HOME=" + account.home;
    const std::string user = "USER=" + account.name;
    char *envp[] = {const_cast<char *>("PATH=/bin:/sbin:/usr/bin:/usr/sbin"),
                    const_cast<char *>(home.c_str()), const_cast<char *>(user.c_str()), nullptr};
    int fds[2];
    // O_CLOEXEC closes the write end when execve succeeds, so the parent's read sees end of file;
    // a failure before it sends an errno instead.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return;
    }
    tarnsdk::UniqueFd readEnd(fds[0]);
    tarnsdk::UniqueFd writeEnd(fds[1]);
    const pid_t child = fork();
    if (child < 0) {
        return;
    }
    if (child == 0) {
        child_exec(szCommand, account, writeEnd.get(), envp);
    }
    // The parent must drop its own copy of the write end, or the read would block even after a
    // successful exec.
    writeEnd.reset();
    int error = 0;
    ssize_t got = 0;
    do {
        got = read(readEnd.get(), &error, sizeof(error));
    } while (got < 0 && errno == EINTR);
    int status = 0;
    pid_t waited = 0;
    do {
        // WUNTRACED also returns for a stopped child, which is then reported as
        // TARN_SCHED_RUN_STOPPED instead of waiting for it to end.
        waited = waitpid(child, &status, WUNTRACED);
    } while (waited < 0 && errno == EINTR);
    // Bytes on the pipe mean the identity switch or execve failed, so the status stays
    // TARN_SCHED_RUN_NOT_STARTED.
    if (got > 0 || waited != child) {
        return; // the shell never ran
    }
    // Exit 0 gives success and writes no comment; exit 3 gives failed with comment "3"; a kill by
    // signal 9 gives signaled with comment "9".
    if (WIFEXITED(status)) {
        *pStatusCode = WEXITSTATUS(status) == 0 ? TARN_SCHED_RUN_SUCCESS : TARN_SCHED_RUN_FAILED;
        if (WEXITSTATUS(status) != 0) {
            set_comment(szComment, cbComment, WEXITSTATUS(status));
        }
    } else if (WIFSIGNALED(status)) {
        *pStatusCode = TARN_SCHED_RUN_SIGNALED;
        set_comment(szComment, cbComment, WTERMSIG(status));
    } else {
        *pStatusCode = TARN_SCHED_RUN_STOPPED;
    }
}

} // namespace tarnsched
