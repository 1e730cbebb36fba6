/*
 * Runs a host helper program to completion and captures its output. run_process spawns the program
 * with stdin from /dev/null and stdout and stderr on two pipes, then closes its own write ends. It
 * drains both pipes with read_both until both reach end of file, and only then reaps the child and
 * converts its status with exit_code_of.
 */
#include "process_run.h"

#include "sim_error.h"
#include "unique_fd.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnsim {
namespace {

using tarnsdk::UniqueFd;

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

Pipe make_pipe() {
    int fds[2];
    // O_CLOEXEC keeps the pipe ends out of spawned programs; the dup2 actions still give the child
    // its copies on 1 and 2.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw_errno("pipe");
    }
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Destroys the file actions on every path out of run_process, including a throw.
class SpawnActions {
  public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions &) = delete;
    SpawnActions &operator=(const SpawnActions &) = delete;
    posix_spawn_file_actions_t *get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

/* Reads both pipes to their end, whichever has data, so neither can fill up and block. */
void read_both(UniqueFd &outFd, UniqueFd &errFd, std::string &out, std::string &err) {
    std::array<char, 65536> buffer;
    // Runs until both sides are reset; a reset side has fd -1, which poll ignores.
    while (outFd || errFd) {
        std::array<pollfd, 2> fds = {pollfd{outFd.get(), POLLIN, 0},
                                     pollfd{errFd.get(), POLLIN, 0}};
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_errno("poll");
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            UniqueFd &fd = i == 0 ? outFd : errFd;
            ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
            if (n > 0) {
                (i == 0 ? out : err).append(buffer.data(), static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fd.reset();
            }
        }
    }
}

} // namespace

// The pointers refer into the given strings and stay valid only while those strings live
// unchanged; the trailing nullptr ends the vector as execv-style calls require.
std::vector<char *> argv_pointers(const std::vector<std::string> &strings) {
    std::vector<char *> pointers;
    pointers.reserve(strings.size() + 1);
    for (const std::string &s : strings) {
        pointers.push_back(const_cast<char *>(s.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

int exit_code_of(int waitStatus) {
    // A signal maps to 128 plus its number, e.g. SIGKILL (9) gives 137; a normal exit keeps its
    // status.
    return WIFSIGNALED(waitStatus) ? 128 + WTERMSIG(waitStatus) : WEXITSTATUS(waitStatus);
}

ProcessResult run_process(const std::vector<std::string> &argv) {
    if (argv.empty()) {
        throw SimError("run_process: empty command");
    }
    Pipe out = make_pipe();
    Pipe err = make_pipe();
    SpawnActions actions;
    ::posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(actions.get(), out.write.get(), 1);
    ::posix_spawn_file_actions_adddup2(actions.get(), err.write.get(), 2);

    std::vector<char *> args = argv_pointers(argv);
    pid_t pid = 0;
    // posix_spawnp searches this process's PATH and returns an error number instead of setting
    // errno.
    int rc = ::posix_spawnp(&pid, args[0], actions.get(), nullptr, args.data(), environ);
    if (rc != 0) {
        throw SimError("cannot run " + argv[0] + ": " + std::strerror(rc));
    }
    // Without closing these write ends, read_both would never see end of file, because this
    // process would still hold a writer.
    out.write.reset();
    err.write.reset();

    ProcessResult result{0, {}, {}};
    read_both(out.read, err.read, result.out, result.err);
    int status = 0;
    // The child is reaped only after its output is drained, and waitpid is retried when
    // interrupted.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            throw_errno("waitpid");
        }
    }
    result.status = exit_code_of(status);
    return result;
}

} // namespace tarnsim
