// TLIBCProcTimedExecWithEnv: run a program and kill it when it outlives its time-out.
//
// A SIGCHLD handler writes one byte into a non-blocking pipe; the caller polls that pipe until
// the deadline. Every wake-up only means "some child changed state": the run checks its own
// child without blocking and keeps polling for the rest of the time when it still runs, so
// neither another child of the process nor a stray signal ends the time limit early.
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "arg_check.h"
#include "exec_child.h"
#include "exec_sigchld.h"
#include "exec_wait.h"
#include "tarnsdk/exec.h"

namespace {

constexpr int kMaxArgs = 30;
constexpr int kNotExecuted = 255;
constexpr useconds_t kTermGraceMicroseconds = 500;
constexpr size_t kDrainChunk = 4096;
/* Longer time-outs are the same as no limit; capping keeps the deadline arithmetic exact. */
constexpr unsigned long kMaxTimeoutSeconds = 100UL * 365 * 24 * 3600;

/* The notification pipe: process-wide because the signal handler reaches it; -1 between runs,
 * so timed runs are not re-entrant. */
int gChildNotifyPipe[2] = {-1, -1};

void notify_child_changed(int /*signal*/) {
    int savedErrno = errno;
    const char byte = 0;
    [[maybe_unused]] ssize_t ignored = write(gChildNotifyPipe[1], &byte, 1);
    errno = savedErrno;
}

/* Owns the notification pipe for one run and resets it to -1 afterwards. */
class ChildNotifyPipe {
  public:
    ChildNotifyPipe() noexcept { opened_ = pipe2(gChildNotifyPipe, O_NONBLOCK | O_CLOEXEC) == 0; }
    ChildNotifyPipe(const ChildNotifyPipe &) = delete;
    ChildNotifyPipe &operator=(const ChildNotifyPipe &) = delete;
    ~ChildNotifyPipe() {
        for (int &fd : gChildNotifyPipe) {
            if (fd >= 0) {
                close(fd);
            }
            fd = -1;
        }
    }
    explicit operator bool() const { return opened_; }
    [[nodiscard]] static int read_end() { return gChildNotifyPipe[0]; }

  private:
    bool opened_ = false;
};

long long now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void drain(int fd) {
    char buffer[kDrainChunk];
    while (read(fd, buffer, sizeof(buffer)) > 0) {
    }
}

/* Kills the child after its time-out and reaps it. */
void kill_and_reap(pid_t child) {
    kill(child, SIGTERM);
    usleep(kTermGraceMicroseconds);
    kill(child, SIGKILL);
    TLIBC_ERR_SET(TLIBC_ERR_CHILD_TIMEOUT);
    int status = 0;
    tarnsdk::wait_child(child, &status);
}

enum class Outcome { Ended, Vanished, WaitFailed, TimedOut };

/* Waits for the child until the deadline; on Ended, *pStatus holds its wait status. */
Outcome wait_until(pid_t child, int notifyFd, long long deadlineMs, int *pStatus) {
    for (;;) {
        pid_t ended = tarnsdk::wait_child(child, pStatus, WNOHANG);
        if (ended == child) {
            return Outcome::Ended;
        }
        if (ended < 0) {
            return errno == ECHILD ? Outcome::Vanished : Outcome::WaitFailed;
        }
        long long remaining = deadlineMs - now_ms();
        if (remaining <= 0) {
            return Outcome::TimedOut;
        }
        pollfd notify{notifyFd, POLLIN, 0};
        int timeout = remaining > INT32_MAX ? INT32_MAX : static_cast<int>(remaining);
        if (poll(&notify, 1, timeout) > 0) {
            drain(notifyFd);
        }
    }
}

int run_with_timeout(unsigned long ulSecTimeout, const char *const argv[]) {
    // Declared first so that it is closed last, after the handler that writes to it is gone.
    ChildNotifyPipe notifyPipe;
    if (!notifyPipe) {
        TLIBC_ERR_SET(TLIBC_ERR_CHILD);
        return -1;
    }
    tarnsdk::SigchldScope notifying(notify_child_changed);
    unsigned long seconds = ulSecTimeout < kMaxTimeoutSeconds ? ulSecTimeout : kMaxTimeoutSeconds;
    long long deadlineMs = now_ms() + static_cast<long long>(seconds) * 1000;
    pid_t child = fork();
    if (child < 0) {
        TLIBC_ERR_SET(TLIBC_ERR_CHILD);
        return -1;
    }
    if (child == 0) {
        tarnsdk::child_streams_to_null();
        tarnsdk::child_detach_from_caller();
        execv(argv[0], const_cast<char *const *>(argv));
        _exit(kNotExecuted);
    }
    int status = 0;
    switch (wait_until(child, notifyPipe.read_end(), deadlineMs, &status)) {
    case Outcome::Ended:
        if (int result = tarnsdk::child_exit_status(status); result >= 0) {
            return result;
        }
        break;
    case Outcome::Vanished:
        return 0;
    case Outcome::WaitFailed:
        break;
    case Outcome::TimedOut:
        kill_and_reap(child);
        return -1;
    }
    TLIBC_ERR_SET(TLIBC_ERR_CHILD);
    return -1;
}

} // namespace

extern "C" int TLIBCProcTimedExecWithEnv(unsigned long ulSecTimeout, const char *szfProg, ...) {
    if (TLIBC_ARG_INVALID(0 < ulSecTimeout, ulSecTimeout) ||
        TLIBC_ARG_INVALID(((void *)0) != szfProg, szfProg) ||
        TLIBC_ARG_INVALID(0 != *szfProg, *szfProg)) {
        return -1;
    }
    const char *argv[kMaxArgs + 2] = {szfProg};
    va_list args;
    va_start(args, szfProg);
    for (int i = 1; i <= kMaxArgs; ++i) {
        argv[i] = va_arg(args, const char *);
        if (argv[i] == nullptr) {
            break;
        }
    }
    va_end(args);
    return run_with_timeout(ulSecTimeout, argv);
}
