// The backup copies every partition of the FIS directory, whole, before anything is erased.
// Every path and name goes to the tools as one argument of its own; the log shows the command
// line that the argument vector stands for.
#include <cstdio>
#include <string>
#include <syslog.h>

#include "flash_context.h"
#include "flash_log.h"
#include "flash_patch.h"
#include "progress.h"
#include "updater_execute.h"

namespace {

constexpr const char *kLabel = "UPDTBackupOldPartition";

// The result of rm -rf is not checked; only mkdir decides success. The logged text is the shell
// form of the two argument vectors.
bool recreate_backup_dir(const char *szUpdaterDir) {
    std::string dir = std::string(szUpdaterDir) + "/" + SZ_FLASH_BACKUP_DIR;
    syslog(LOG_ERR, "szCmd=[%s]", ("/bin/rm -rf " + dir + "; /bin/mkdir -p " + dir).c_str());
    const char *const remove[] = {"/bin/rm", "-rf", dir.c_str(), nullptr};
    const char *const make[] = {"/bin/mkdir", "-p", dir.c_str(), nullptr};
    UPDTExecuteArgv(remove);
    return UPDTExecuteArgv(make) == 0;
}

bool back_up_partition(const char *szUpdaterDir, const char *szDevice, const char *szName) {
    std::string backup = updt::flash_backup_path(szUpdaterDir, szName);
    std::string input = std::string("if=") + szDevice;
    std::string output = "of=" + backup;
    UPDT_FLASH_LOG(
        kLabel, "command=[%s]",
        ("/bin/dd if=\"" + std::string(szDevice) + "\" of=\"" + backup + "\" bs=16384").c_str());
    // dd copies the whole device in 16384-byte blocks, with no count given.
    const char *const argv[] = {"/bin/dd", input.c_str(), output.c_str(), "bs=16384", nullptr};
    return UPDTExecuteArgv(argv) == 0;
}

} // namespace

namespace updt {

std::string flash_backup_path(const char *szUpdaterDir, const char *szName) {
    // Example: an updater dir of "/u" and the name "boot" give "/u/", then the backup folder name,
    // then "/mtd_boot".
    return std::string(szUpdaterDir) + "/" + SZ_FLASH_BACKUP_DIR + "/mtd_" + szName;
}

int back_up_partitions(const FlashContext &context) {
    if (!recreate_backup_dir(context.szUpdaterDir)) {
        return -1;
    }
    // Each directory entry's name is looked up in the name table. An entry without a device ends
    // the backup with -1, and the copies already made stay in place.
    for (int k = 0; k < context.cDirectory; ++k) {
        FisName name = fis_name(context.pDirectory[k]);
        const char *szDevice = device_by_name(context.pNames, name.sz);
        if (szDevice == nullptr) {
            UPDT_FLASH_LOG(kLabel, "fail to get device path");
            return -1;
        }
        if (!back_up_partition(context.szUpdaterDir, szDevice, name.sz)) {
            return -1;
        }
        // Progress rises by 5 per partition from 30: the fourth partition (k = 3) sets 45.
        UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, 30 + 5 * k);
    }
    return 0;
}

} // namespace updt

extern "C" int UPDTBackupOldPartition(const TARN_FIS_ENTRY *pEntries, int count) {
    // The context is built from the given entries only after this check passes.
    if (pEntries == nullptr || count < 1) {
        UPDT_FLASH_LOG(kLabel, "parameter error ");
        return -1;
    }
    return updt::back_up_partitions(updt::run_flash_context(pEntries, count));
}
