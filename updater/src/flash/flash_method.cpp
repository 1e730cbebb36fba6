// The flash method. Everything up to the backup fails without having written: the run ends.
// Only a failed apply leaves partitions half-written and sends the run to the rollback step.
#include "boot_media.h"
#include "flash_patch.h"
#include "progress.h"
#include "run_settings.h"
#include "tarnsdk/error.h"

namespace {

/* On eMMC models the flash method follows the eMMC method and starts higher. */
int step_progress(int value, int valueAfterEmmc) {
    return gEmmcBoot ? valueAfterEmmc : value;
}

} // namespace

UpdtBootMediaOutcome UPDTFlashMethod(void) {
    int result = UPDTFlashDirectoryRead();
    if (result != UPDT_OK) {
        return {UpdtBootMediaNext::Final, result};
    }
    int count = 0;
    const TARN_FIS_ENTRY *pDirectory = UPDTFlashDirectoryGet(&count);
    UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, step_progress(10, 60));
    if (UPDTInitPatchInfo(pDirectory, count) != 0) {
        TLIBC_LOG_ERR("fail to initialize patch info ");
        return {UpdtBootMediaNext::Final, UPDT_ERR_PATCH_PLAN};
    }
    UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, step_progress(20, 70));
    // A group update is the caller's choice to go without a backup (and without a restore).
    if (!gGroupUpdate && UPDTBackupOldPartition(pDirectory, count) != 0) {
        TLIBC_LOG_ERR("fail to backup old patch info ");
        return {UpdtBootMediaNext::Final, UPDT_ERR_BACKUP};
    }
    UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, step_progress(60, 80));
    if (UPDTDoPatch(pDirectory, count) != 0) {
        TLIBC_LOG_ERR("fail to patch new binaries!!");
        return {UpdtBootMediaNext::Rollback, UPDT_ERR_BOOT_MEDIA_WRITE};
    }
    UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, 100);
    return {UpdtBootMediaNext::Continue, UPDT_OK};
}
