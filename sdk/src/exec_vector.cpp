// TLIBCExecv: run a program with an argument vector, waiting for it or not.
#include <cstdlib>
#include <unistd.h>

#include "arg_check.h"
#include "exec_child.h"
#include "exec_sigchld.h"
#include "exec_wait.h"
#include "proc_fork_detached.h"
#include "tarnsdk/exec.h"

namespace {

[[noreturn]] void exec_or_abort(const char *szProg, const char *const argv[]) {
    execv(szProg, const_cast<char *const *>(argv));
    // The waiting caller sees a child ended by a signal.
    abort();
}

} // namespace

extern "C" int TLIBCExecv(const char *szProg, const char *const argv[], int blWait) {
    if (TLIBC_ARG_INVALID(((void *)0) != szProg, szProg) ||
        TLIBC_ARG_INVALID(((void *)0) != argv, argv)) {
        return -1;
    }
    if (!blWait) {
        // Detached, so that a caller who never waits leaves no zombie behind.
        int started = tarnsdk::fork_detached_grandchild();
        if (started == 0) {
            exec_or_abort(szProg, argv);
        }
        return started == 1 ? 0 : -1;
    }
    tarnsdk::SigchldScope waitable;
    pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        tarnsdk::child_streams_to_null();
        exec_or_abort(szProg, argv);
    }
    int status = 0;
    if (tarnsdk::wait_child(child, &status) < 0) {
        return -1;
    }
    return tarnsdk::child_exit_status(status);
}
