/*
 * Prepares the appliance command before the fork and, in the child, enters the root and replaces
 * the process with it. The constructor stores the strings in args_ and env_ and then points argv_
 * and envp_ into them, so exec_in_root only switches root, directory and environment and calls
 * execvp.
 */
#include "command_exec.h"

#include "process_run.h"
#include "sim_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <linux/close_range.h>
#include <unistd.h>

namespace tarnsim {
namespace {

// Uses _exit so the child leaves without running atexit handlers or the destructors of state
// copied from the parent.
[[noreturn]] void fail(const char *what, const std::string &name, int error, int status) noexcept {
    std::fprintf(stderr, "tarnsim: %s%s: %s\n", what, name.c_str(), std::strerror(error));
    _exit(status);
}

} // namespace

CommandLine::CommandLine(std::vector<std::string> argv, const std::vector<std::string> &env,
                         std::string cwd)
    : args_(std::move(argv)), env_{kAppliancePath}, cwd_(std::move(cwd)) {
    for (const std::string &entry : env) {
        // The name keeps its '=', so "PATH=/x" replaces the default PATH entry while "PATHX=1"
        // cannot match it; a later entry with the same name replaces an earlier one.
        std::string name = entry.substr(0, entry.find('=') + 1);
        auto same = std::find_if(env_.begin(), env_.end(),
                                 [&](const std::string &e) { return e.starts_with(name); });
        if (same != env_.end()) {
            *same = entry;
        } else {
            env_.push_back(entry);
        }
    }
    argv_ = argv_pointers(args_);
    envp_ = argv_pointers(env_);
}

void CommandLine::exec_in_root(int rootFd) noexcept {
    if (::fchdir(rootFd) != 0 || ::chroot(".") != 0) {
        fail("cannot enter the appliance root", "", errno, kSetupFailedStatus);
    }
    if (::chdir(cwd_.c_str()) != 0) {
        fail("cannot change to ", cwd_, errno, kSetupFailedStatus);
    }
    /* Nothing of tarnsim or of its caller leaks into the appliance beyond the standard streams. */
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    // Set before execvp, so the PATH search uses the appliance's PATH and the command receives
    // only env_.
    environ = envp_.data();
    ::execvp(argv_[0], argv_.data());
    int error = errno;
    // Follows the shell convention: 127 when the command is not found, 126 for any other exec
    // failure.
    fail("cannot execute ", args_[0], error, error == ENOENT ? 127 : 126);
}

} // namespace tarnsim
