// Child preparation shared by the process helpers.
#include "exec_child.h"

#include <fcntl.h>
#include <unistd.h>

#include "tarnsdk/file.h"

namespace tarnsdk {

void child_streams_to_null() noexcept {
    // Not close-on-exec: when a standard stream was closed, the descriptor lands on 0, 1 or 2
    // itself and must survive the exec.
    int fd = open("/dev/null", O_RDWR);
    if (fd < 0) {
        return;
    }
    dup2(fd, STDIN_FILENO);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    if (fd > STDERR_FILENO) {
        close(fd);
    }
}

void child_detach_from_caller() noexcept {
    TLIBCFileCloseLock();
    setsid();
    // A child that cannot leave the directory still runs; nothing to report it to.
    [[maybe_unused]] int ignored = chdir("/");
}

} // namespace tarnsdk
