// The install copies the marked images onto the boot partition and gives the partition a list
// with exactly the package's lines for them. In repair mode the list is only touched when the
// running system and the package are the same build, line by line.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "boot_lock.h"
#include "boot_patch.h"
#include "boot_patch_steps.h"
#include "checksum_list.h"
#include "flash_command.h"
#include "own_file.h"
#include "run_settings.h"
#include "tarnsdk/error.h"
#include "updater_execute.h"
#include "version_check.h"

namespace updt {

bool collect_checksum_lines(const char *szFile) {
    const char *const argv[] = {"/bin/grep", "-i", szFile, SZ_CHECKSUM_LIST, nullptr};
    // A FIFO, device or socket as the package's list would keep the search waiting for ever:
    // only a regular file is searched.
    struct stat list {};
    if (stat(SZ_CHECKSUM_LIST, &list) != 0 || !S_ISREG(list.st_mode) ||
        run_command_to_file(argv, SZF_NEW_CHECKSUM_LIST, true) != 0) {
        TLIBC_LOG_ERR("Fail to get checksum. [/bin/grep -i %s %s >> %s]", szFile, SZ_CHECKSUM_LIST,
                      SZF_NEW_CHECKSUM_LIST);
        return false;
    }
    return true;
}

bool copy_boot_image(const char *szFile) {
    const char *const argv[] = {"/bin/cp", "-f", szFile, SZD_BOOT_MOUNT_POINT, nullptr};
    if (UPDTExecuteArgv(argv) != 0) {
        TLIBC_LOG_ERR("fail to install patch.");
        return false;
    }
    return true;
}

bool install_new_checksum_list(const char *szFailureFormat) {
    std::string installed = boot_partition_path(SZ_CHECKSUM_LIST);
    const char *const argv[] = {"/bin/cp", "-f", SZF_NEW_CHECKSUM_LIST, installed.c_str(), nullptr};
    // Only the list this run collected is installed, never what a link in "/tmp" points at.
    if (!open_own_file(AT_FDCWD, SZF_NEW_CHECKSUM_LIST, OwnFileMissing::Fail) ||
        UPDTExecuteArgv(argv) != 0) {
        std::string command = std::string("/bin/cp -f ") + SZF_NEW_CHECKSUM_LIST + " " + installed;
        syslog(LOG_ERR, szFailureFormat, __FILE_NAME__, __LINE__, command.c_str(), -1);
        return false;
    }
    return true;
}

} // namespace updt

extern "C" int TARNBootInstallPatch(int count, const PATCHINFO *pEntries, int repair) {
    UPDTSysVersion sys{};
    UPDTPatchVersion patch{};
    int code = 0;
    if (UPDTGetSysVersion("/", &sys, &code) != 0) {
        TLIBC_LOG_ERR("Failed to get sys (/) info");
        return code;
    }
    if (UPDTGetPatchVersion(gszUpdaterPath, &patch, &code) != 0) {
        TLIBC_LOG_ERR("Failed to get patch (%s) info", gszUpdaterPath);
        return code;
    }
    unlink(SZF_NEW_CHECKSUM_LIST);
    bool sameBuild = sys.buildnumber == patch.buildnumber;
    std::string installedList = updt::boot_partition_path(SZ_CHECKSUM_LIST);
    for (int i = 0; i < count; ++i) {
        const PATCHINFO &entry = pEntries[i];
        if (!entry.fneedupdate || strcmp(entry.file, SZ_CHECKSUM_LIST) == 0) {
            continue;
        }
        if (!repair && !updt::collect_checksum_lines(entry.file)) {
            return -1;
        }
        if (repair && sameBuild &&
            TARNBootReplaceChecksumLine(SZ_CHECKSUM_LIST, installedList.c_str(), entry.file) != 0) {
            TLIBC_LOG_ERR("Fail to get update [%s] to checksum.tarn.", entry.file);
            return -1;
        }
        if (!updt::copy_boot_image(entry.file)) {
            return -1;
        }
    }
    if (!repair && !updt::install_new_checksum_list("%s:%d Cmd [%s] fail, ret = %d [%m]")) {
        return -1;
    }
    const char *const sync[] = {"/bin/sync", nullptr};
    if (UPDTExecuteArgv(sync) != 0) {
        TLIBC_LOG_ERR("Cmd [%s] fail, ret = %d", "/bin/sync", -1);
        return -1;
    }
    return 0;
}
