/*
 * Moves the database service to another volume, in a detached child process that writes its result
 * into the progress task. run_database_move stops the database and its dependent packages and
 * turns off the old volume's swap file. It then points the service at the new volume, starts it,
 * and restarts the enabled transfer logs and the dependent packages before turning swap back on. A
 * failure while pointing the service at the new volume or starting it goes through put_back, which
 * restores the old data directory and uuid setting and restarts what was running before. Failures
 * in the follow-up steps are only logged.
 */
#include "database_move.h"

#include <syslog.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "move_task.h"
#include "net_service.h"
#include "pgsql_service.h"
#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"
#include "tarnsdk/file.h"

namespace metadata {

namespace {

constexpr const char *kPackageTool = "/usr/tarn/bin/tarnpkg";
constexpr const char *kSwapAction = "/usr/tarn/bin/swapaction";
constexpr const char *kSwapOff = "/sbin/swapoff";
constexpr const char *kProcSwaps = "/proc/swaps";
constexpr const char *kInfoConf = "/etc/tarninfo.conf";
constexpr int kSwapLineBytes = 8192;

// Runs "tarnpkg <action> pgsql" and waits for it. Returns true only on exit status 0.
bool run_package_tool(const char *action) {
    const char *const argv[] = {kPackageTool, action, "pgsql", nullptr};
    return TLIBCExecv(kPackageTool, argv, 1) == 0;
}

/* Whether a line of the swap list begins with the text: 1 yes, 0 no, -1 unreadable. */
int swap_listed(const std::string &prefix) {
    char line[kSwapLineBytes] = "";
    // Looks for a line that starts with prefix. A not-found error separates "absent" (0) from a
    // read failure (-1).
    if (TLIBCFileGetLine(kProcSwaps, prefix.c_str(), line, sizeof(line), TLIBC_MATCH_PREFIX) >= 0) {
        return 1;
    }
    return TLIBCErrGet() == TLIBC_ERR_NOT_FOUND ? 0 : -1;
}

/* Switches off the swap file of a volume; wasOn tells whether it was on. */
bool swap_off(const std::string &volume, bool &wasOn) {
    wasOn = false;
    // This check is only logged, so a stale entry does not stop the move.
    if (swap_listed("/proc/invalidfile") == 1) {
        syslog(LOG_ERR, "%s:%d Invalid swapfile existed", __FILE_NAME__, __LINE__);
    }
    // The old volume's swap file lives at @tmp/swapfile under that volume's share bin path.
    const std::string swapFile = share_bin_path(volume) + "/@tmp/swapfile";
    const int listed = swap_listed(swapFile);
    if (listed < 0) {
        syslog(LOG_ERR, "%s:%d Fail to parse swap info", __FILE_NAME__, __LINE__);
        return false;
    }
    // When that file is not in the swap list, there is nothing to turn off. wasOn stays false, so
    // swap_on is not called later.
    if (listed == 0) {
        return true;
    }
    const char *const argv[] = {kSwapOff, swapFile.c_str(), nullptr};
    if (TLIBCExecv(kSwapOff, argv, 1) != 0) {
        syslog(LOG_ERR, "%s:%d Fail to swapoff [%s]", __FILE_NAME__, __LINE__, swapFile.c_str());
        return false;
    }
    wasOn = true;
    return true;
}

void swap_on() {
    // Skipped while swapaction already runs, or when a line of the swap list already begins with
    // "swapfile".
    if (TLIBCIsProcAlive("swapaction") || swap_listed("swapfile") == 1) {
        return;
    }
    const char *const argv[] = {kSwapAction, "on", nullptr};
    if (TLIBCExecv(kSwapAction, argv, 0) < 0) {
        syslog(LOG_ERR, "%s:%d Fail to swap on", __FILE_NAME__, __LINE__);
    }
}

bool log_on(const char *key) {
    // Returns true only when TLIBCFileCheckKeyValue reports 1 for the value "yes".
    return TLIBCFileCheckKeyValue(kInfoConf, key, "yes", 0) == 1;
}

/* Restarts the service of every transfer log that is on; stops at the first failure. */
bool restart_transfer_logs() {
    struct Log {
        const char *key;
        int service; /* 0: the TFTP service */
        const char *failure;
    };
    static constexpr Log kLogs[] = {
        {"smbxferlog", TLIB_SERVICE_SAMBA, "%s:%d Fail to restart samba"},
        {"ftpxferlog", TLIB_SERVICE_FTP, "%s:%d Fail to restart ftp"},
        {"tftpxferlog", 0, "%s:%d Fail to restart tftp"},
        {"webdavxferlog", TLIB_SERVICE_WEBDAV, "%s:%d Fail to restart web DAV"},
    };
    for (const Log &log : kLogs) {
        if (!log_on(log.key)) {
            continue;
        }
        // The two calls report success differently: TARNTFTPService returns 0 on success, while
        // TLIBNetService returns 1.
        const bool restarted = log.service == 0
                                   ? TARNTFTPService(2) >= 0
                                   : TLIBNetService(log.service, TLIB_SERVICE_RESTART, 0) >= 1;
        // The first failure ends the loop, so logs later in kLogs are not restarted.
        if (!restarted) {
            syslog(LOG_ERR, log.failure, __FILE_NAME__, __LINE__);
            return false;
        }
    }
    return true;
}

bool start_database() {
    // Any result below 1 is a failure: 0 means the script ran and failed, and -1 means it could
    // not run.
    if (TLIBNetService(TLIB_SERVICE_PGSQL, TLIB_SERVICE_START, 0) < 1) {
        syslog(LOG_ERR, "%s:%d Start action of DB Daemon Failed [0x%X] at [%s:%d]", __FILE_NAME__,
               __LINE__, TLIBC_ERR_POS_ARGS);
        return false;
    }
    return true;
}

/* After a failed move: the database goes back where it was, running when it ran before, and
 * the settings name its volume again. */
void put_back(const MovePlan &plan, const std::string &oldDataDir, bool swapWasOn) {
    // Points the service back at the old volume and the data directory that was read before the
    // move changed anything.
    if (!pgsql_service_restore(plan.currentVolume, oldDataDir)) {
        syslog(LOG_ERR, "%s:%d Fail to restore pgsql service on [%s]", __FILE_NAME__, __LINE__,
               plan.currentVolume.c_str());
    }
    char uuid[kUuidBytes] = "";
    // The uuid setting is put back only when there was an old volume and its uuid can be read.
    // Only a failed write is logged.
    if (!plan.currentVolume.empty() &&
        TLIBCFileGetKeyValue(kVolumeUuidMap, plan.currentVolume.c_str(), uuid, sizeof(uuid), 0) >
            0 &&
        TLIBCINFOSetKeyValue("pgsql_fs_uuid", uuid) < 0) {
        syslog(LOG_ERR, "%s:%d Fail to set [%s] = [%s] to /etc/tarninfo.conf", __FILE_NAME__,
               __LINE__, "pgsql_fs_uuid", uuid);
    }
    // Dependent packages start only after the database itself has started. If it did not start,
    // they stay stopped.
    if (plan.serviceWasRunning && start_database() && !run_package_tool("start-depend")) {
        syslog(LOG_ERR, "%s:%d Fail to start packages that depend on pgsql", __FILE_NAME__,
               __LINE__);
    }
    if (swapWasOn) {
        swap_on();
    }
}

} // namespace

bool stop_database() {
    // Packages go down first, so none is left using the database while it stops. A failure here is
    // only logged.
    if (!run_package_tool("stop-depend")) {
        syslog(LOG_ERR, "%s:%d Fail to stop packages that depend on pgsql", __FILE_NAME__,
               __LINE__);
    }
    if (TLIBNetService(TLIB_SERVICE_PGSQL, TLIB_SERVICE_STOP, 0) < 1) {
        syslog(LOG_ERR, "%s:%d Stop action of DB Daemon Failed [0x%X] at [%s:%d]", __FILE_NAME__,
               __LINE__, TLIBC_ERR_POS_ARGS);
        return false;
    }
    return true;
}

bool run_database_move(const MovePlan &plan) {
    // Nothing has changed yet, so a failed stop returns without calling put_back.
    if (plan.serviceWasRunning && !stop_database()) {
        return false;
    }
    // This is read before any change is made, so put_back can restore it.
    const std::string oldDataDir = pgsql_service_data_dir();
    bool swapWasOn = false;
    // With no old volume there is no swap file to turn off. A swap failure is logged, and the move
    // goes on.
    if (!plan.currentVolume.empty() && !swap_off(plan.currentVolume, swapWasOn)) {
        syslog(LOG_ERR, "%s:%d Fail to do swap off", __FILE_NAME__, __LINE__);
    }
    // When existing data is kept, the service link is pointed at the database directory already on
    // the target share, before the service is set on that volume.
    if (plan.keepExisting) {
        const std::string dir = pgsql_dir_under(share_bin_path(plan.volume));
        if (!pgsql_service_link_set(dir)) {
            syslog(LOG_ERR, "%s:%d Fail to set service link of pgsql to [%s]", __FILE_NAME__,
                   __LINE__, dir.c_str());
            put_back(plan, oldDataDir, swapWasOn);
            return false;
        }
    }
    if (pgsql_service_set(plan.volume) < 0) {
        syslog(LOG_ERR, "%s:%d Fail to set pgsql service on [%s]. [0x%04X %s:%d]", __FILE_NAME__,
               __LINE__, plan.volume.c_str(), TLIBC_ERR_POS_ARGS);
        put_back(plan, oldDataDir, swapWasOn);
        return false;
    }
    if (!start_database()) {
        put_back(plan, oldDataDir, swapWasOn);
        return false;
    }
    // From here on, failures are only logged, because the database already runs on the new volume
    // and the result stays true.
    if (!restart_transfer_logs()) {
        syslog(LOG_ERR, "%s:%d Fail to restart file transfer log", __FILE_NAME__, __LINE__);
    }
    if (!run_package_tool("start-depend")) {
        syslog(LOG_ERR, "%s:%d Fail to start packages that depend on pgsql", __FILE_NAME__,
               __LINE__);
    }
    if (swapWasOn) {
        swap_on();
    }
    return true;
}

bool spawn_database_move(const MovePlan &plan) {
    const int started = TLIBCProcForkChildNoWait();
    // A nonzero value means the calling process: positive when a child started, negative when none
    // could. A value of 0 continues below as the child.
    if (started != 0) {
        return started > 0;
    }
    // The move outlives the request: no descriptor of the web server stays open in it.
    setsid();
    // Descriptors 0 to 2 stay open, and every descriptor above them is closed.
    closefrom(STDERR_FILENO + 1);
    // The task is marked ready with whatever result the move returned. _exit then ends the child
    // without running the parent's exit handlers or flushing its buffered output.
    move_task_finish(run_database_move(plan));
    _exit(0);
}

} // namespace metadata
