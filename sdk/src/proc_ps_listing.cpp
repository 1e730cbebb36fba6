// Runs the process listing tool directly: no shell ever sees the name being looked for.
#include "proc_ps_listing.h"

#include <fcntl.h>
#include <unistd.h>

#include "exec_child.h"
#include "exec_sigchld.h"
#include "exec_wait.h"

namespace tarnsdk {

namespace {

// An absolute path with execv means ps is found without any PATH search.
constexpr char kPsPath[] = "/bin/ps";
// The exit code when the child could not redirect output or exec ps.
constexpr int kNotExecuted = 255;

} // namespace

bool ps_listing_write(const char *szOption, int fdOut) noexcept {
    const char *argv[] = {kPsPath, szOption, nullptr};
    SigchldScope waitable;
    pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        // dup2 comes after the streams are pointed at "/dev/null"; in the other order, stdout
        // would be sent to "/dev/null" too.
        child_streams_to_null();
        if (dup2(fdOut, STDOUT_FILENO) < 0) {
            _exit(kNotExecuted);
        }
        execv(kPsPath, const_cast<char *const *>(argv));
        _exit(kNotExecuted);
    }
    int status = 0;
    // False when the fork fails, the wait does not reap this child, or ps exits nonzero.
    return wait_child(child, &status) == child && child_exit_status(status) == 0;
}

UniqueFile ps_listing_open(int fd) noexcept {
    // ps wrote through the same file offset, so the descriptor is rewound before reading.
    if (lseek(fd, 0, SEEK_SET) != 0) {
        return {};
    }
    // Reading uses a duplicate, so closing the stream leaves the caller's fd open; the two share
    // one offset.
    int readFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (readFd < 0) {
        return {};
    }
    UniqueFile stream(fdopen(readFd, "r"));
    if (!stream) {
        // When fdopen fails, no stream owns readFd, so it is closed here.
        close(readFd);
    }
    return stream;
}

} // namespace tarnsdk
