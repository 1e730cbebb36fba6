// Each marked partition is moved or resized in the kernel's table, then erased, written and read
// back, up to three times; only a partition that reads back as its image gets its new FIS
// directory entry. A failure stops the apply: the caller restores from the backup.
#include "flash_patch.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <syslog.h>

#include "file_copy.h"
#include "flash_context.h"
#include "flash_log.h"
#include "flash_resize.h"
#include "progress.h"

namespace {

constexpr const char *kLabel = "UPDTDoPatch";

// A negative balance marks an entry whose new image needs more erase blocks than it has, and one
// such entry is enough to run the resize.
bool any_negative_balance(const updt::FlashContext &context) {
    for (int i = 0; i < context.cPlan; ++i) {
        if (context.pPlan[i].balance < 0) {
            return true;
        }
    }
    return false;
}

/* Bytes the apply moves: each byte of a marked image is written once and read once. */
int64_t bytes_to_move(const updt::FlashContext &context) {
    int64_t total = 0;
    for (int i = 0; i < context.cPlan; ++i) {
        if (context.pPlan[i].fneedupdate) {
            // Writing and reading back are both counted: marked images of 1 MiB and 3 MiB give a
            // total of 8 MiB. Retries are not counted, so progress stays put during a repeated
            // round.
            total += 2 * static_cast<int64_t>(context.pPlan[i].datalen);
        }
    }
    return total;
}

/* Erase, write and read back the image of one entry; true once it reads back as written. */
bool write_partition(const updt::FlashContext &context, const PATCHINFO &entry,
                     const char *szDevice, int64_t done, int64_t total) {
    std::string image = std::string(context.szUpdaterDir) + "/" + entry.file;
    // Any failing stage ends the round and the next one starts again from unlock, so a failed
    // verify erases again. After UPDT_FLASH_ATTEMPTS rounds (3) the partition is given up.
    for (ssize_t attempt = 0; attempt < UPDT_FLASH_ATTEMPTS; ++attempt) {
        UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, updt::patch_progress(done, total));
        if (TARNMTDUnlock(szDevice) != 0) {
            syslog(LOG_ERR, "%s: unlock [%s] fail", kLabel, szDevice);
            continue;
        }
        UPDT_FLASH_LOG_POS(kLabel, "Try to Erase MTD Partition(%s), [%zd/%d]...", szDevice, attempt,
                           UPDT_FLASH_ATTEMPTS);
        if (TARNMTDErasePartition(szDevice) != 0) {
            syslog(LOG_ERR, "%s: TARNMTDErasePartition() fail", kLabel);
            continue;
        }
        UPDT_FLASH_LOG_POS(kLabel, "Try to Write MTD Partition(%s), [%zd/%d]...", szDevice, attempt,
                           UPDT_FLASH_ATTEMPTS);
        // Only datalen bytes of the image are copied and later verified.
        if (UPDTCopyFile(image.c_str(), szDevice, entry.datalen, UPDT_COPY_CHUNK) != 0) {
            continue;
        }
        UPDT_FLASH_LOG_POS(kLabel, "Try to Verify MTD Partition(%s), [%zd/%d]...", szDevice,
                           attempt, UPDT_FLASH_ATTEMPTS);
        if (UPDTVerifyFile(image.c_str(), szDevice, entry.datalen, UPDT_VERIFY_CHUNK) != 0) {
            continue;
        }
        return true;
    }
    UPDT_FLASH_LOG_POS(kLabel, "Try to Update [%s] %zd counts failed ...", szDevice,
                       static_cast<ssize_t>(UPDT_FLASH_ATTEMPTS));
    return false;
}

} // namespace

namespace updt {

int patch_progress(int64_t done, int64_t total) {
    // With done at 4 MiB of a total of 8 MiB, the result is 60 + 20 = 80. The multiplication comes
    // before the division so that whole steps are not lost, and a zero total stays at 60.
    return 60 + static_cast<int>(total > 0 ? done * 40 / total : 0);
}

TARN_FIS_ENTRY_UPDATE fis_entry_update(const char *szName, uint32_t ulFlashBase, uint32_t ulSize,
                                       uint32_t ulDataLength) {
    // Zero-initialising the record leaves every field that is not set below at zero.
    TARN_FIS_ENTRY_UPDATE update{};
    snprintf(update.szName, sizeof(update.szName), "%s", szName);
    update.ulFlashBase = ulFlashBase;
    update.ulSize = ulSize;
    update.ulDataLength = ulDataLength;
    return update;
}

int apply_plan(const FlashContext &context) {
    // The resize rewrites start, size and fneedupdate of the plan in place, so the loop below sees
    // the new geometry with every shifted partition marked.
    if (any_negative_balance(context)) {
        UPDT_FLASH_LOG(kLabel, "NEED RESIZE THE PARTITION");
        if (adjust_partition_sizes(context.pPlan, context.cPlan, context.eraseBlock) != 0) {
            UPDT_FLASH_LOG(kLabel, "fail to resize");
            return -1;
        }
    }
    // The total is taken after the resize, so partitions marked by the shift are counted too.
    int64_t total = bytes_to_move(context);
    int64_t done = 0;
    for (int i = 0; i < context.cPlan; ++i) {
        const PATCHINFO &entry = context.pPlan[i];
        if (!entry.fneedupdate) {
            syslog(LOG_ERR, "%s: skip updating [%s]", kLabel, entry.part);
            continue;
        }
        // A marked partition missing from the name table stops the apply, and partitions already
        // written stay written for the caller's rollback.
        const char *szDevice = device_by_name(context.pNames, entry.part);
        if (szDevice == nullptr) {
            UPDT_FLASH_LOG(kLabel, "fail to get device path");
            return -1;
        }
        // The kernel's table takes the new start and size before the erase, so the erase and write
        // land on the new geometry.
        if (TARNMTDModifyPartitionSize(szDevice, entry.start, entry.size) != 0) {
            syslog(LOG_ERR, "%s: TARNMTDModifyPartitionSize() fail", kLabel);
            return -1;
        }
        if (!write_partition(context, entry, szDevice, done, total)) {
            return -1;
        }
        // The directory entry changes only after the read-back matches, so a partition that failed
        // keeps its old entry.
        TARN_FIS_ENTRY_UPDATE update = fis_entry_update(entry.part, entry.start, entry.size,
                                                        static_cast<uint32_t>(entry.datalen));
        if (TARNMTDModifyFISEntry(context.szFisDevice, &update) != 0) {
            syslog(LOG_ERR, "%s: TARNMTDModifyFISEntry() fail", kLabel);
            return -1;
        }
        syslog(LOG_ERR, "%s: Finish updating [%s]", kLabel, entry.part);
        // done advances only after a partition fully succeeds, the same way the total counted it.
        done += 2 * static_cast<int64_t>(entry.datalen);
    }
    return 0;
}

} // namespace updt

extern "C" int UPDTDoPatch(const TARN_FIS_ENTRY *pEntries, int count) {
    // Only the directory arguments are checked here; the plan comes from the run's tables through
    // run_flash_context.
    if (pEntries == nullptr || count < 1) {
        UPDT_FLASH_LOG(kLabel, "parameter error ");
        return -1;
    }
    return updt::apply_plan(updt::run_flash_context(pEntries, count));
}
