// TLIBCProcFork and TLIBCProcForkChildNoWait: children prepared for background work.
#include <cerrno>
#include <syslog.h>
#include <unistd.h>

#include "exec_child.h"
#include "exec_sigchld.h"
#include "exec_wait.h"
#include "proc_fork_detached.h"
#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"

namespace tarnsdk {

namespace {

constexpr int kForkFailed = 255;

} // namespace

int fork_detached_grandchild() noexcept {
    SigchldScope waitable;
    pid_t intermediate = fork();
    if (intermediate < 0) {
        return -1;
    }
    if (intermediate == 0) {
        pid_t grandchild = fork();
        if (grandchild < 0) {
            TLIBC_LOG_ERR("Failed to fork(). errno=[%d/%m]", errno);
            _exit(kForkFailed);
        }
        if (grandchild > 0) {
            _exit(0);
        }
        child_streams_to_null();
        return 0;
    }
    // Only this child: waiting for any child could take the status of another one.
    int status = 0;
    if (wait_child(intermediate, &status) == intermediate && child_exit_status(status) != 0) {
        TLIBC_ERR_SET(TLIBC_ERR_CHILD);
        return -1;
    }
    return 1;
}

} // namespace tarnsdk

extern "C" int TLIBCProcFork(void) {
    pid_t child = fork();
    if (child < 0) {
        TLIBC_LOG_ERR("fork error, errno=%m");
        return -1;
    }
    if (child == 0) {
        tarnsdk::child_streams_to_null();
    }
    return child;
}

extern "C" int TLIBCProcForkChildNoWait(void) {
    int result = tarnsdk::fork_detached_grandchild();
    if (result == 0) {
        // Gives the intermediate child time to end, so the work runs under init.
        sleep(1);
    }
    return result;
}
