// TLIBCExec: run a program detached from the caller and wait for its exit status.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "arg_check.h"
#include "exec_child.h"
#include "exec_sigchld.h"
#include "exec_wait.h"
#include "str_nothrow.h"
#include "tarnsdk/exec.h"

namespace {

constexpr int kNotExecuted = 255;

/* Waits for the child: its exit status; 0 when it was reaped elsewhere; -1 otherwise. */
int wait_exit_status(pid_t child) {
    int status = 0;
    if (tarnsdk::wait_child(child, &status) < 0) {
        return errno == ECHILD ? 0 : -1;
    }
    return tarnsdk::child_exit_status(status);
}

} // namespace

extern "C" int TLIBCExec(const char *szProg, const char *szArg1, const char *szArg2,
                         const char *szArg3, const char *szArg4) {
    if (TLIBC_ARG_INVALID(((void *)0) != szProg, szProg)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        // Built before fork(): the child only calls what is safe between fork and exec.
        const char *argv[] = {szProg, szArg1, szArg2, szArg3, szArg4, nullptr};
        std::string pathEntry;
        const char *envp[] = {nullptr, nullptr};
        if (const char *path = getenv("PATH"); path != nullptr) {
            pathEntry = std::string("PATH=") + path;
            envp[0] = pathEntry.c_str();
        }

        int result = -1;
        {
            tarnsdk::SigchldScope waitable;
            pid_t child = fork();
            if (child == 0) {
                tarnsdk::child_streams_to_null();
                tarnsdk::child_detach_from_caller();
                execve(szProg, const_cast<char *const *>(argv), const_cast<char *const *>(envp));
                _exit(kNotExecuted);
            }
            if (child > 0) {
                result = wait_exit_status(child);
            }
        }
        if (result == -1) {
            TLIBC_ERR_SET(TLIBC_ERR_CHILD);
        }
        return result;
    });
}
