// The USB boot device's method. The boot partition is held (locked and mounted) from the first
// open to the last close; between install and verification it is closed and opened again so
// that the kernel and the other holders settle. A failed verification is retried with a new
// install, five rounds in all; a group update ends at its first failed verification.
// Repair mode skips the verification and goes on after one successful install rather than
// running out its rounds and failing an update that went through.
#include <unistd.h>

#include "boot_loader_update.h"
#include "boot_lock.h"
#include "boot_media.h"
#include "boot_patch.h"
#include "flash_image_tables.h"
#include "progress.h"
#include "run_settings.h"
#include "tarnsdk/error.h"

namespace {

constexpr int kInstallRounds = 5;
constexpr unsigned kSettleSeconds = 5;

UpdtBootMediaOutcome closed(UpdtBootMediaNext next, int result) {
    TARNBootPartitionClose();
    return {next, result};
}

/* Progress 70 to 100 after a verified install: the boot loader, with the partition closed. */
UpdtBootMediaOutcome finish_verified() {
    UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, 70);
    TARNBootPartitionClose();
    UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, 80);
    int result = UPDT_OK;
    if (UpdateUBootWithTarnbootPresent() != 0) {
        TLIBC_LOG_ERR("failed to Update Uboot in MTD");
        result = UPDT_ERR_BOOT_MEDIA;
    }
    UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, 100);
    return {UpdtBootMediaNext::Continue, result};
}

} // namespace

UpdtBootMediaOutcome UPDTUsbBootMethod(int repair) {
    if (TARNBootPartitionOpen() != 0) {
        TLIBC_LOG_ERR("fail to unlock boot partition");
        return {UpdtBootMediaNext::Final, UPDT_ERR_BOOT_MEDIA};
    }
    UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, 10);
    if (TARNBootInitPatch(gPatchCount, gPatchInfo) != 0) {
        TLIBC_LOG_ERR("fail to initialize patch info");
        return closed(UpdtBootMediaNext::Final, UPDT_ERR_PATCH_PLAN);
    }
    UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, 30);
    if (!gGroupUpdate && TARNBootBackupImages(gPatchCount, gPatchInfo) != 0) {
        TLIBC_LOG_ERR("failed to backup images");
        return closed(UpdtBootMediaNext::Final, UPDT_ERR_BACKUP);
    }
    UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, 40);
    for (int attempt = 0; attempt < kInstallRounds; ++attempt) {
        if (TARNBootInstallPatch(gPatchCount, gPatchInfo, repair) != 0) {
            TLIBC_LOG_ERR("failed to install images");
            TARNBootRestorePatch(gPatchCount, gPatchInfo);
            return closed(UpdtBootMediaNext::Final, UPDT_ERR_SPACE);
        }
        UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, 60);
        TARNBootPartitionClose();
        sleep(kSettleSeconds);
        if (TARNBootPartitionOpen() != 0) {
            TLIBC_LOG_ERR("fail to unlock boot partition");
            return {UpdtBootMediaNext::Final, UPDT_ERR_BOOT_MEDIA};
        }
        // Repair mode may leave the installed list alone (another build's files): it is not
        // verified, and its install counts once it went through.
        if (repair || TARNBootVerifyPatch() == 0) {
            return finish_verified();
        }
        TLIBC_LOG_ERR("failed to verify images, retry %d", attempt);
        if (gGroupUpdate) {
            return closed(UpdtBootMediaNext::Final, UPDT_ERR_BOOT_MEDIA);
        }
    }
    return closed(UpdtBootMediaNext::Rollback, UPDT_ERR_BOOT_MEDIA);
}
