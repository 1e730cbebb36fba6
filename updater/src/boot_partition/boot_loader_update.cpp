// The partition is saved before it is erased, and a failed update puts the saved copy back the
// way the update writes: unlock, erase, write, read back. On NOR flash a write only clears bits,
// so copying the saved boot loader over whatever a failed attempt left would not restore it.
#include "boot_loader_update.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "boot_patch.h"
#include "file_copy.h"
#include "flash_log.h"
#include "flash_patch.h"
#include "proc_mtd.h"
#include "run_settings.h"
#include "tarnsdk/error.h"
#include "updater_execute.h"

namespace {

constexpr const char *kSkipFlag = "skip_uboot_upd";
constexpr const char *kBootLoaderPart = "RedBoot";
constexpr const char *kUpdateLabel = "UpdMTDWithSpecifiedPatchInfo";
constexpr const char *kFillLabel = "FillupPatchInfoWithSpecifiedMTD";
constexpr const char *kLabel = "UpdateUBootWithTarnbootPresent";

/* The kernel command line asks to leave the boot loader alone. Its pipe is read up to three
 * times, a second apart, before the flag counts as absent. */
bool skip_flag_set() {
    const char *szCommand = "cat /proc/cmdline | grep skip_uboot_upd";
    FILE *pipe = popen(szCommand, "re");
    if (pipe == nullptr) {
        syslog(LOG_ERR, "Cannot execute %s", szCommand);
        return false;
    }
    bool found = false;
    char line[256];
    for (int read = 0; read < 3 && !found; ++read) {
        if (fgets(line, sizeof(line), pipe) != nullptr && line[0] != '\0') {
            found = true;
        } else {
            sleep(1);
        }
    }
    pclose(pipe);
    if (found) {
        TLIBC_LOG_ERR("%s Flag found, skipping uboot update\n", kSkipFlag);
    }
    return found;
}

std::string read_whole(const char *szPath) {
    std::ifstream in(szPath);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/* Place and size of the boot loader partition from the kernel's MTD table. */
bool fill_from_proc_mtd(PATCHINFO &entry) {
    std::optional<updt::ProcMtdPartition> part =
        updt::find_proc_mtd_partition(read_whole("/proc/mtd"), kBootLoaderPart);
    if (!part) {
        TLIBC_LOG_ERR("%s(%d): %s not found in system MTD devices.", kFillLabel, __LINE__,
                      kBootLoaderPart);
        syslog(LOG_ERR, "%s(%d): Filling up the Patch info failed, skipping uBoot update.", kLabel,
               __LINE__);
        return false;
    }
    int64_t blocksUsed = (static_cast<int64_t>(entry.datalen) + part->eraseSize - 1) /
                         static_cast<int64_t>(part->eraseSize);
    entry.start = part->start;
    entry.size = part->size;
    entry.balance = static_cast<int32_t>(part->size / part->eraseSize - blocksUsed);
    entry.adjust = 0;
    entry.fneedupdate = 1;
    return true;
}

bool run_dd(const std::string &input, const std::string &output) {
    std::string in = "if=" + input;
    std::string out = "of=" + output;
    const char *const argv[] = {"/bin/dd", in.c_str(), out.c_str(), nullptr};
    return UPDTExecuteArgv(argv) == 0;
}

/* Unlock, erase, write and read back, up to three times. */
bool write_boot_loader(const char *szDevice, const std::string &image, int64_t cbImage,
                       const char *szLabel) {
    for (ssize_t attempt = 0; attempt < UPDT_FLASH_ATTEMPTS; ++attempt) {
        if (TARNMTDUnlock(szDevice) != 0) {
            syslog(LOG_ERR, "%s: unlock [%s] fail", szLabel, szDevice);
            continue;
        }
        UPDT_FLASH_LOG_POS(szLabel, "Try to Erase MTD Partition(%s), [%zd/%d]...", szDevice,
                           attempt, UPDT_FLASH_ATTEMPTS);
        if (TARNMTDErasePartition(szDevice) != 0) {
            syslog(LOG_ERR, "%s: TARNMTDErasePartition() fail", szLabel);
            continue;
        }
        UPDT_FLASH_LOG_POS(szLabel, "Try to Write MTD Partition(%s), [%zd/%d]...", szDevice,
                           attempt, UPDT_FLASH_ATTEMPTS);
        if (UPDTCopyFile(image.c_str(), szDevice, cbImage, UPDT_COPY_CHUNK) != 0) {
            continue;
        }
        UPDT_FLASH_LOG_POS(szLabel, "Try to Verify MTD Partition(%s), [%zd/%d]...", szDevice,
                           attempt, UPDT_FLASH_ATTEMPTS);
        if (UPDTVerifyFile(image.c_str(), szDevice, cbImage, UPDT_VERIFY_CHUNK) == 0) {
            return true;
        }
    }
    UPDT_FLASH_LOG_POS(szLabel, "Try to Update [%s] %zd counts failed ...", szDevice,
                       static_cast<ssize_t>(UPDT_FLASH_ATTEMPTS));
    return false;
}

int64_t file_size(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

/* Puts the saved partition back: 0, or -1 when it could not be written and read back whole. */
int restore_boot_loader(const char *szDevice, const std::string &backup) {
    int64_t cbBackup = file_size(backup);
    if (szDevice != nullptr && cbBackup > 0 &&
        write_boot_loader(szDevice, backup, cbBackup, kLabel)) {
        return 0;
    }
    UPDT_FLASH_LOG(kLabel, "fail to roll back uboot");
    return -1;
}

/* Steps after the entry is filled: backup, update, and the restore of a failed update. */
int update_partition(const PATCHINFO &entry, const std::string &backup) {
    const char *szDevice = SzUPDTGetDeviceByName(kBootLoaderPart);
    if (!gGroupUpdate && (szDevice == nullptr || !run_dd(szDevice, backup))) {
        UPDT_FLASH_LOG(kLabel, "Backup Target MTD failed.");
        return -1;
    }
    std::string image = std::string(gszUpdaterPath) + "/" + SZ_BOOT_LOADER_IMAGE;
    if (szDevice == nullptr) {
        UPDT_FLASH_LOG(kUpdateLabel, "fail to get device path");
    } else if (write_boot_loader(szDevice, image, entry.datalen, kUpdateLabel)) {
        syslog(LOG_ERR, "%s: Finish updating [%s]", kUpdateLabel, szDevice);
        return 0;
    }
    UPDT_FLASH_LOG(kLabel, "fail to patch new binaries, rolling back!!");
    if (gGroupUpdate) {
        return 0;
    }
    return restore_boot_loader(szDevice, backup);
}

} // namespace

extern "C" int UpdateUBootWithTarnbootPresent(void) {
    if (skip_flag_set()) {
        return 0;
    }
    PATCHINFO entry = {kBootLoaderPart, SZ_BOOT_LOADER_IMAGE, 0, 0, 0, 0, 0, 0, 1};
    int64_t cbImage = file_size(std::string(gszUpdaterPath) + "/" + SZ_BOOT_LOADER_IMAGE);
    if (cbImage < 0) {
        TLIBC_LOG_ERR("%s(%d): file [%s] not included in the patch package, skipping uboot update",
                      kLabel, __LINE__, SZ_BOOT_LOADER_IMAGE);
        return 0;
    }
    entry.datalen = static_cast<int32_t>(cbImage);
    if (UPDTCompareImageChecksum(&entry) < 1) {
        syslog(LOG_ERR, "Skipping %s due to the checksum matches", SZ_BOOT_LOADER_IMAGE);
        return 0;
    }
    if (!fill_from_proc_mtd(entry)) {
        return 0;
    }
    std::string backup = updt::boot_backup_path(SZ_BOOT_LOADER_IMAGE);
    int result = update_partition(entry, backup);
    unlink(backup.c_str());
    return result;
}
