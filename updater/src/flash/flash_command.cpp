/*
 * Runs an outside tool without a shell and returns its exit status. Its standard output can go
 * into a capped string through a pipe or into a work file. Both entry points go through
 * spawn_command and then wait_exit_status, which turns a failed wait or an abnormal exit into
 * kFlashCommandNotRun. With a pipe, the parent closes its write end and reads the read end to end
 * of file before it waits, so the child is never left blocked on a full pipe.
 */
#include "flash_command.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "command_spawn.h"
#include "own_file.h"
#include "unique_fd.h"

namespace {

using tarnsdk::UniqueFd;

constexpr size_t kMaxOutput = 4096;

void collect_output(int fd, std::string *pOutput) {
    char chunk[1024];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof(chunk));
        // An interrupted read is retried, while end of file or any other error ends the
        // collection, and the caller then waits for the child.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;
        }
        // The string never grows past kMaxOutput, so room does not wrap: at 4000 bytes a 1024-byte
        // chunk adds 96, and later chunks add 0 but are still read.
        size_t room = kMaxOutput - pOutput->size();
        pOutput->append(chunk, static_cast<size_t>(got) < room ? static_cast<size_t>(got) : room);
    }
}

int wait_exit_status(pid_t pid) {
    std::optional<int> status = updt::wait_command(pid);
    // WEXITSTATUS lies in 0..255, so a tool exiting with 255 never looks like kFlashCommandNotRun
    // (-1).
    if (!status || !WIFEXITED(*status)) {
        return updt::kFlashCommandNotRun;
    }
    return WEXITSTATUS(*status);
}

} // namespace

namespace updt {

int run_flash_command(const char *const argv[], std::string *pOutput) {
    UniqueFd readEnd;
    UniqueFd writeEnd;
    if (pOutput != nullptr) {
        int fds[2];
        // O_CLOEXEC stops both pipe ends from surviving an exec as extra descriptors.
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return kFlashCommandNotRun;
        }
        readEnd.reset(fds[0]);
        writeEnd.reset(fds[1]);
        pOutput->clear();
    }
    pid_t pid = spawn_command(argv, writeEnd.get());
    if (pid < 0) {
        return kFlashCommandNotRun;
    }
    if (pOutput != nullptr) {
        writeEnd.reset(); // the child holds the only write end: end of file when it exits
        collect_output(readEnd.get(), pOutput);
    }
    return wait_exit_status(pid);
}

int run_command_to_file(const char *const argv[], const char *szOutput, bool fAppend) {
    // The output files are work files in "/tmp": a link or another user's file there is refused.
    UniqueFd output = open_own_file(AT_FDCWD, szOutput);
    if (!output ||
        (fAppend ? lseek(output.get(), 0, SEEK_END) < 0 : ftruncate(output.get(), 0) != 0)) {
        return kFlashCommandNotRun;
    }
    pid_t pid = spawn_command(argv, output.get());
    if (pid < 0) {
        return kFlashCommandNotRun;
    }
    return wait_exit_status(pid);
}

} // namespace updt
