/*
 * Decompresses an xz archive in a forked child while the parent polls once a second, turning the
 * target's growing size into a staging progress value. The child spawns xz with its output on the
 * opened target and turns the wait result into exit status 0 or 1, which the parent reads back
 * through waitpid.
 */
#include "xz_extract.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "command_spawn.h"
#include "progress.h"
#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"
#include "unique_fd.h"

namespace {

constexpr const char *kXz = "/usr/bin/xz";
// The archive fills the first 70 percent of phase C; the rest is the packages and the copy.
constexpr double kExtractShare = 0.7;

// In the forked child: decompress into the target; the exit status tells the parent the outcome.
[[noreturn]] void run_xz(const char *szSource, const char *szTarget) {
    // Built only for the failure log; the redirection it shows is done by handing the opened
    // target to the spawned xz.
    const std::string command = std::string(kXz) + " -cd " + szSource + " > " + szTarget;
    tarnsdk::UniqueFd target(open(szTarget, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    int status = -1;
    if (target) {
        const char *const argv[] = {kXz, "-cd", szSource, nullptr};
        pid_t pid = updt::spawn_command(argv, target.get());
        std::optional<int> waited = pid < 0 ? std::nullopt : updt::wait_command(pid);
        status = waited.value_or(-1);
    }
    if (status == 0) {
        _exit(0);
    }
    TLIBC_LOG_ERR("UPDTExecute(%s) fail.", command.c_str());
    _exit(1);
}

long long file_size(const char *szPath) {
    struct stat st {};
    return stat(szPath, &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

void report_progress(const char *szTarget, long long extractSize) {
    // Both sizes are in KiB: a 51200 KiB target of a 102400 KiB extraction gives 50 percent,
    // reported as 35; a size of zero or less reports 0.
    long long percent = extractSize > 0 ? (file_size(szTarget) / 1024) * 100 / extractSize : 0;
    UPDTSetProgress(UPDT_PHASE_STAGING,
                    static_cast<int>(static_cast<double>(percent) * kExtractShare));
}

} // namespace

extern "C" int UPDTExtractWithProgress(const char *szSource, const char *szTarget,
                                       long long extractSize) {
    pid_t child = TLIBCProcFork();
    if (child < 0) {
        TLIBC_LOG_ERR("TLIBCProcFork fail" TLIBC_ERR_POS_FMT, TLIBC_ERR_POS_ARGS);
        return -1;
    }
    if (child == 0) {
        run_xz(szSource, szTarget);
    }
    for (;;) {
        int status = 0;
        // WNOHANG gives 0 while xz runs, so the loop reports and sleeps; an interruption retries,
        // and any other waitpid error ends with -1.
        pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
        }
        if (ended < 0 && errno != EINTR) {
            return -1;
        }
        report_progress(szTarget, extractSize);
        sleep(1);
    }
}
