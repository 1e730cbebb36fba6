// Wait loop shared by the process helpers.
#include "exec_wait.h"

#include <cerrno>
#include <sys/wait.h>

namespace tarnsdk {

pid_t wait_child(pid_t pid, int *pStatus, int options) noexcept {
    pid_t ended;
    do {
        ended = waitpid(pid, pStatus, options);
    } while (ended < 0 && errno == EINTR);
    return ended;
}

int child_exit_status(int status) noexcept {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace tarnsdk
