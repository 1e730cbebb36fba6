// The lock file sits beside the appliance's other lock files in "/tmp/lock". That folder is
// created root-only when missing and refused when anybody else could swap its entries (a folder
// writable by others is accepted only with the sticky bit, as /tmp itself is), so the lock can
// neither be redirected through a link nor replaced under a running update.
#include "run_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "own_file.h"

namespace updt {

namespace {

constexpr mode_t kLockDirMode = 0755;

tarnsdk::UniqueFd take_lock() {
    tarnsdk::UniqueFd dir = open_own_folder(SZD_LOCK_DIR, kLockDirMode, OwnFolderSharing::Sticky);
    if (!dir) {
        syslog(LOG_ERR, "%s:%d cannot use the lock folder %s: (%d) %s", __FILE_NAME__, __LINE__,
               SZD_LOCK_DIR, errno, strerror(errno));
        return {};
    }
    tarnsdk::UniqueFd fd = open_own_file(dir.get(), SZF_UPDATER_LOCK);
    if (!fd) {
        syslog(LOG_ERR, "%s:%d cannot open the lock file %s/%s: (%d) %s", __FILE_NAME__, __LINE__,
               SZD_LOCK_DIR, SZF_UPDATER_LOCK, errno, strerror(errno));
        return {};
    }
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        syslog(LOG_ERR, "%s:%d another updater run holds %s/%s, this one stops (exit %d)",
               __FILE_NAME__, __LINE__, SZD_LOCK_DIR, SZF_UPDATER_LOCK, UPDT_ERR_RUN_LOCKED);
        return {};
    }
    return fd;
}

} // namespace

RunLock::RunLock() : fd_(take_lock()) {}

} // namespace updt
