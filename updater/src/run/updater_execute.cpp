#include "updater_execute.h"

#include <string>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include "command_spawn.h"

/* Both entry points report under one label, as callers of either expect. */
#define UPDT_LOG_EXEC_FAILURE(cmd, ret)                                                            \
    syslog(LOG_ERR, "%s:%d %s(%d): failed to execute cmd=[%s], ret = %d", __FILE_NAME__, __LINE__, \
           "UPDTExecute", __LINE__, cmd, ret)

namespace {

constexpr int kNotStarted = -1;
constexpr int kSignalStatusBase = 128; // the shell's convention for "ended by signal N"

/* The child's status as one number: its exit status, 128 plus the signal that ended it, or
 * kNotStarted when it could not be started or waited for. */
int spawn_and_wait(const char *const argv[]) {
    pid_t pid = updt::spawn_command(argv, -1);
    if (pid < 0) {
        return kNotStarted;
    }
    std::optional<int> status = updt::wait_command(pid);
    if (!status) {
        return kNotStarted;
    }
    if (WIFEXITED(*status)) {
        return WEXITSTATUS(*status);
    }
    if (WIFSIGNALED(*status)) {
        return kSignalStatusBase + WTERMSIG(*status);
    }
    return kNotStarted;
}

int run_reporting(const char *const argv[], const char *szCommandText) {
    int ret = spawn_and_wait(argv);
    if (ret != 0) {
        UPDT_LOG_EXEC_FAILURE(szCommandText, ret);
        return -1;
    }
    return 0;
}

} // namespace

extern "C" int UPDTExecute(const char *szCommand) {
    if (szCommand == nullptr) {
        return -1;
    }
    const char *const argv[] = {"/bin/sh", "-c", szCommand, nullptr};
    return run_reporting(argv, szCommand);
}

extern "C" int UPDTExecuteArgv(const char *const argv[]) {
    if (argv == nullptr || argv[0] == nullptr) {
        return -1;
    }
    std::string commandText = argv[0];
    for (size_t i = 1; argv[i] != nullptr; ++i) {
        commandText += ' ';
        commandText += argv[i];
    }
    return run_reporting(argv, commandText.c_str());
}
