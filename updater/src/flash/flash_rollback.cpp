// The rollback puts back every partition that the plan marked for update, also those the apply
// never reached. A partition that cannot be restored does not stop the others: the more of the
// old flash is back, the better the appliance's chance to start. A partition whose backup is
// missing, or that vanishes while it is restored, is not erased (again), each restore is read
// back like the apply's writes, and its directory entry gets as many attempts as its contents.
#include <string>
#include <sys/stat.h>
#include <syslog.h>

#include "file_copy.h"
#include "flash_context.h"
#include "flash_log.h"
#include "flash_patch.h"
#include "updater_execute.h"

namespace {

constexpr const char *kLabel = "UPDTRollBack";

/* A regular backup file with something in it, as found when its restore begins. */
struct BackupFile {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    int64_t size = 0;
};

bool find_backup(const std::string &path, BackupFile *pFound) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        return false;
    }
    *pFound = BackupFile{path, st.st_dev, st.st_ino, static_cast<int64_t>(st.st_size)};
    return true;
}

/* The same backup file is still there: checked before every erase, since an erase with nothing
 * to write back loses the partition for good. */
bool backup_still_there(const BackupFile &backup) {
    BackupFile now;
    if (find_backup(backup.path, &now) && now.device == backup.device &&
        now.inode == backup.inode && now.size == backup.size) {
        return true;
    }
    UPDT_FLASH_LOG(kLabel, "backup [%s] vanished or changed, partition left as it is",
                   backup.path.c_str());
    return false;
}

bool copy_backup(const std::string &backup, const char *szDevice) {
    std::string input = "if=" + backup;
    std::string output = std::string("of=") + szDevice;
    UPDT_FLASH_LOG(kLabel, "command=[%s]",
                   ("/bin/dd if=\"" + backup + "\" of=\"" + szDevice + "\" bs=131072").c_str());
    const char *const argv[] = {"/bin/dd", input.c_str(), output.c_str(), "bs=131072", nullptr};
    return UPDTExecuteArgv(argv) == 0;
}

/* Erase the partition and copy its backup back, up to three times; true once it reads back as
 * the backup. */
bool restore_contents(const BackupFile &backup, const char *szDevice) {
    for (ssize_t attempt = 0; attempt < UPDT_FLASH_ATTEMPTS; ++attempt) {
        if (!backup_still_there(backup)) {
            return false;
        }
        if (TARNMTDUnlock(szDevice) != 0) {
            syslog(LOG_ERR, "%s: unlock [%s] fail", kLabel, szDevice);
            continue;
        }
        UPDT_FLASH_LOG_POS(kLabel, "TARNMTDErasePartition(%s)...", szDevice);
        if (TARNMTDErasePartition(szDevice) != 0) {
            syslog(LOG_ERR, "%s: TARNMTDErasePartition() fail", kLabel);
            continue;
        }
        if (copy_backup(backup.path, szDevice) &&
            UPDTVerifyFile(backup.path.c_str(), szDevice, backup.size, UPDT_VERIFY_CHUNK) == 0) {
            return true;
        }
    }
    UPDT_FLASH_LOG_POS(kLabel, "Try to Recover [%s] %zd counts failed ...", szDevice,
                       static_cast<ssize_t>(UPDT_FLASH_ATTEMPTS));
    return false;
}

/* The directory entry of before, with as many attempts as the contents get: a restored
 * partition must not keep the new data length. */
bool restore_fis_entry(const updt::FlashContext &context, const updt::FisName &name,
                       const TARN_FIS_ENTRY &old) {
    TARN_FIS_ENTRY_UPDATE update =
        updt::fis_entry_update(name.sz, old.ulFlashBase, old.ulSize, old.ulDataLength);
    for (ssize_t attempt = 0; attempt < UPDT_FLASH_ATTEMPTS; ++attempt) {
        if (TARNMTDModifyFISEntry(context.szFisDevice, &update) == 0) {
            return true;
        }
        syslog(LOG_ERR, "%s: TARNMTDModifyFISEntry() fail", kLabel);
    }
    return false;
}

/* Puts back entry n of the plan from its backup, with its directory entry of before. */
bool restore_partition(const updt::FlashContext &context, int n) {
    const PATCHINFO &entry = context.pPlan[n];
    int idx = GetIdxByName(entry.part, context.pDirectory, context.cDirectory);
    if (idx < 0) {
        UPDT_FLASH_LOG(kLabel, "get idx of partition %d [%s] fail", n, entry.part);
        return false;
    }
    const TARN_FIS_ENTRY &old = context.pDirectory[idx];
    const char *szDevice = updt::device_by_name(context.pNames, entry.part);
    if (szDevice == nullptr) {
        UPDT_FLASH_LOG(kLabel, "fail to get device path");
        return false;
    }
    updt::FisName name = updt::fis_name(old);
    const std::string path = updt::flash_backup_path(context.szUpdaterDir, name.sz);
    BackupFile backup;
    if (!find_backup(path, &backup)) {
        // Erasing without a copy to write back would lose the partition for good.
        UPDT_FLASH_LOG(kLabel, "no backup [%s] to restore [%s] from", path.c_str(), szDevice);
        return false;
    }
    if (TARNMTDModifyPartitionSize(szDevice, old.ulFlashBase, old.ulSize) != 0) {
        syslog(LOG_ERR, "%s: TARNMTDModifyPartitionSize() fail", kLabel);
        return false;
    }
    if (!restore_contents(backup, szDevice)) {
        return false;
    }
    return restore_fis_entry(context, name, old);
}

} // namespace

namespace updt {

int roll_back_plan(const FlashContext &context) {
    bool restored = true;
    for (int n = 0; n < context.cPlan; ++n) {
        if (!context.pPlan[n].fneedupdate) {
            syslog(LOG_ERR, "%s: skip recoverying [%s]", kLabel, context.pPlan[n].part);
            continue;
        }
        if (!restore_partition(context, n)) {
            restored = false;
        }
    }
    return restored ? 0 : -1;
}

} // namespace updt

extern "C" int UPDTRollBack(const TARN_FIS_ENTRY *pEntries, int count) {
    if (pEntries == nullptr || count < 1) {
        UPDT_FLASH_LOG(kLabel, "parameter error ");
        return -1;
    }
    return updt::roll_back_plan(updt::run_flash_context(pEntries, count));
}
