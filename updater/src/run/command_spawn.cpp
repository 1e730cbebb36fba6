/*
 * Starts outside programs with posix_spawn and waits for them. SpawnActions owns one file-actions
 * object: the constructor initialises it, prepare adds the stdin and optional stdout redirections,
 * and the destructor frees it only when initialisation succeeded. spawn_command builds a fresh one
 * for each call.
 */
#include "command_spawn.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class SpawnActions {
  public:
    SpawnActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnActions() {
        if (ok_) {
            posix_spawn_file_actions_destroy(&actions_);
        }
    }
    SpawnActions(const SpawnActions &) = delete;
    SpawnActions &operator=(const SpawnActions &) = delete;

    /* Standard input from "/dev/null"; with stdoutFd, standard output into it. */
    bool prepare(int stdoutFd) {
        if (!ok_ || posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY,
                                                     0) != 0) {
            return false;
        }
        return stdoutFd < 0 ||
               posix_spawn_file_actions_adddup2(&actions_, stdoutFd, STDOUT_FILENO) == 0;
    }
    const posix_spawn_file_actions_t *get() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

} // namespace

namespace updt {

pid_t spawn_command(const char *const argv[], int stdoutFd) {
    SpawnActions actions;
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] must be a full path. Any failure, including a
    // null or empty argv, yields -1.
    if (argv == nullptr || argv[0] == nullptr || !actions.prepare(stdoutFd) ||
        posix_spawn(&pid, argv[0], actions.get(), nullptr, const_cast<char *const *>(argv),
                    environ) != 0) {
        return -1;
    }
    return pid;
}

std::optional<int> wait_command(pid_t pid) {
    int status = 0;
    pid_t waited;
    do {
        // EINTR restarts the wait. The returned status is raw and needs the W* macros to decode.
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0) {
        return std::nullopt;
    }
    return status;
}

} // namespace updt
