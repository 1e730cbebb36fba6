// The UBIFS method: the boot images in the volume "ubi0:patch", then the boot loader. The backup
// is made in group updates too; only the verification is left out there. A failed verification
// leaves the restore to the rollback step, which mounts the volume again.
#include "boot_loader_update.h"
#include "boot_lock.h"
#include "boot_media.h"
#include "boot_patch.h"
#include "flash_image_tables.h"
#include "mount_volume.h"
#include "progress.h"
#include "run_settings.h"
#include "tarnsdk/error.h"
#include "ubifs_patch.h"

namespace {

constexpr const char *kPatchVolume = "ubi0:patch";

// Every exit after a successful mount goes through here, so the volume is not left mounted.
UpdtBootMediaOutcome unmounted(UpdtBootMediaNext next, int result) {
    UPDTForceUnmount(SZD_BOOT_MOUNT_POINT);
    return {next, result};
}

} // namespace

UpdtBootMediaOutcome UPDTUbifsMethod(int) {
    if (UPDTMountVolume(kPatchVolume, SZD_BOOT_MOUNT_POINT, 1) != 0) {
        TLIBC_LOG_ERR("Fail to mount [%s]", kPatchVolume);
        return {UpdtBootMediaNext::Final, UPDT_ERR_BOOT_MEDIA};
    }
    UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, 10);
    if (TARNBootInitPatch(gPatchCount, gPatchInfo) != 0) {
        TLIBC_LOG_ERR("Fail to initialize patch info");
        return unmounted(UpdtBootMediaNext::Final, UPDT_ERR_PATCH_PLAN);
    }
    UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, 30);
    if (TARNBootBackupImages(gPatchCount, gPatchInfo) != 0) {
        TLIBC_LOG_ERR("failed to backup images");
        return unmounted(UpdtBootMediaNext::Final, UPDT_ERR_BACKUP);
    }
    UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, 40);
    if (TARNUbifsVolumeInstallPatch() != 0) {
        TLIBC_LOG_ERR("failed to install images");
        // An install failure is undone at once, while the volume is still mounted, and the run
        // ends.
        TARNUbifsVolumeRestorePatch();
        return unmounted(UpdtBootMediaNext::Final, UPDT_ERR_SPACE);
    }
    UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, 60);
    // Group updates skip this check. A failed check returns Rollback without restoring and with
    // the volume unmounted, so the rollback step (UPDTUbifsRestore) mounts it again.
    if (!gGroupUpdate && TARNUbifsVolumeVerifyPatch() != 0) {
        TLIBC_LOG_ERR("failed to verify images");
        return unmounted(UpdtBootMediaNext::Rollback, UPDT_ERR_BOOT_MEDIA);
    }
    UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, 70);
    UPDTForceUnmount(SZD_BOOT_MOUNT_POINT);
    UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, 80);
    int result = UPDT_OK;
    // The boot loader is written only after the volume is unmounted. Its failure still returns
    // Continue, with the error in the result.
    if (UpdateUBootWithTarnbootPresent() != 0) {
        TLIBC_LOG_ERR("failed to Update Uboot in MTD");
        result = UPDT_ERR_BOOT_MEDIA;
    }
    UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, 100);
    return {UpdtBootMediaNext::Continue, result};
}

// Mounts the volume again for the rollback step. Returns 1 only when the mount fails; a failed
// restore is logged and still gives 0, and the volume is unmounted either way.
int UPDTUbifsRestore(void) {
    if (UPDTMountVolume(kPatchVolume, SZD_BOOT_MOUNT_POINT, 1) != 0) {
        TLIBC_LOG_ERR("Fail to mount [%s]", kPatchVolume);
        return 1;
    }
    if (TARNUbifsVolumeRestorePatch() != 0) {
        TLIBC_LOG_ERR("fail to rollback flash (restore)");
    }
    UPDTForceUnmount(SZD_BOOT_MOUNT_POINT);
    return 0;
}
