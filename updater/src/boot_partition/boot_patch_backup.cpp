// The installed files are saved on the data volume before anything on the boot partition
// changes, together with the installed checksum list, which the install rewrites. A backup left
// by an earlier run is removed first: restoring it would bring back a file of another release.
#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "boot_patch.h"
#include "boot_patch_steps.h"
#include "checksum_list.h"
#include "run_settings.h"
#include "tarnsdk/error.h"
#include "updater_execute.h"

namespace {

bool any_marked(int count, const PATCHINFO *pEntries) {
    for (int i = 0; i < count; ++i) {
        if (pEntries[i].fneedupdate) {
            return true;
        }
    }
    return false;
}

/* Copies the installed file to its backup; false when the copy fails. With fMayBeMissing, a
 * file that is not installed has nothing to save (the restore then removes it). */
bool back_up(const char *szFile, bool fMayBeMissing = false) {
    std::string backup = updt::boot_backup_path(szFile);
    if (unlink(backup.c_str()) != 0 && errno != ENOENT) {
        return false;
    }
    std::string installed = updt::boot_partition_path(szFile);
    struct stat st {};
    if (fMayBeMissing && lstat(installed.c_str(), &st) != 0 && errno == ENOENT) {
        return true;
    }
    const char *const argv[] = {"/bin/cp", "-f", installed.c_str(), backup.c_str(), nullptr};
    return UPDTExecuteArgv(argv) == 0;
}

} // namespace

namespace updt {

bool put_back_boot_file(const char *szFile) {
    std::string backup = updt::boot_backup_path(szFile);
    std::string installed = updt::boot_partition_path(szFile);
    struct stat st {};
    if (stat(backup.c_str(), &st) != 0) {
        return unlink(installed.c_str()) == 0 || errno == ENOENT;
    }
    const char *const argv[] = {"/bin/cp", "-f", backup.c_str(), installed.c_str(), nullptr};
    return UPDTExecuteArgv(argv) == 0;
}

bool put_back_checksum_list(int count, const PATCHINFO *pEntries) {
    if (!any_marked(count, pEntries) || put_back_boot_file(SZ_CHECKSUM_LIST)) {
        return true;
    }
    TLIBC_LOG_ERR("Restore [%s] fail, remove it from tarnboot", SZ_CHECKSUM_LIST);
    return false;
}

std::string boot_backup_path(const char *szFile) {
    return std::string(gszVolumePath) + "/" + SZ_BOOT_BACKUP_DIR + "/" + szFile;
}

} // namespace updt

extern "C" int TARNBootBackupImages(int count, const PATCHINFO *pEntries) {
    std::string dir = std::string(gszVolumePath) + "/" + SZ_BOOT_BACKUP_DIR;
    const char *const mkdir[] = {"/bin/mkdir", "-p", dir.c_str(), nullptr};
    if (UPDTExecuteArgv(mkdir) != 0) {
        TLIBC_LOG_ERR("fail to create %s.", dir.c_str());
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        const PATCHINFO &entry = pEntries[i];
        if (!entry.fneedupdate) {
            continue;
        }
        if (!back_up(entry.file) && entry.fmandatory == 1) {
            TLIBC_LOG_ERR("fail to backup images. %s",
                          ("cp -f " + updt::boot_partition_path(entry.file) + " " + dir).c_str());
            return -1;
        }
    }
    if (any_marked(count, pEntries) && !back_up(SZ_CHECKSUM_LIST, true)) {
        TLIBC_LOG_ERR("fail to backup images. %s",
                      ("cp -f " + updt::boot_partition_path(SZ_CHECKSUM_LIST) + " " + dir).c_str());
        return -1;
    }
    return 0;
}

extern "C" int TARNBootRestorePatch(int count, const PATCHINFO *pEntries) {
    int result = 0;
    for (int i = 0; i < count; ++i) {
        const PATCHINFO &entry = pEntries[i];
        if (entry.fneedupdate && !updt::put_back_boot_file(entry.file)) {
            TLIBC_LOG_ERR("Restore [%s] fail, remove it from tarnboot", entry.file);
            result = -1;
        }
    }
    return updt::put_back_checksum_list(count, pEntries) ? result : -1;
}
