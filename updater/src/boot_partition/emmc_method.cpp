// The eMMC method: the boot images in the file system of "/dev/sda4", then the raw flash method
// for the boot loader and its neighbours. The boot partition is mounted only while its files are
// worked on; every way out unmounts it.
#include "boot_lock.h"
#include "boot_media.h"
#include "boot_patch.h"
#include "flash_image_tables.h"
#include "mount_volume.h"
#include "progress.h"
#include "run_settings.h"
#include "tarnsdk/error.h"

namespace {

constexpr const char *kEmmcBootDevice = "/dev/sda4";

UpdtBootMediaOutcome unmounted(UpdtBootMediaNext next, int result) {
    UPDTForceUnmount(SZD_BOOT_MOUNT_POINT);
    return {next, result};
}

} // namespace

UpdtBootMediaOutcome UPDTEmmcMethod(int repair) {
    if (UPDTMountVolume(kEmmcBootDevice, SZD_BOOT_MOUNT_POINT, 0) != 0) {
        TLIBC_LOG_ERR("Fail to mount [%s]", kEmmcBootDevice);
        return {UpdtBootMediaNext::Final, UPDT_ERR_BOOT_MEDIA};
    }
    UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, 10);
    if (TARNBootInitPatch(gEmmcPatchCount, gEmmcPatchInfo) != 0) {
        TLIBC_LOG_ERR("Fail to initialize patch info");
        return unmounted(UpdtBootMediaNext::Final, UPDT_ERR_PATCH_PLAN);
    }
    UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, 20);
    if (TARNBootBackupImages(gEmmcPatchCount, gEmmcPatchInfo) != 0) {
        TLIBC_LOG_ERR("failed to backup images");
        return unmounted(UpdtBootMediaNext::Final, UPDT_ERR_BACKUP);
    }
    UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, 30);
    if (TARNBootInstallPatch(gEmmcPatchCount, gEmmcPatchInfo, repair) != 0) {
        TLIBC_LOG_ERR("failed to install images");
        TARNBootRestorePatch(gEmmcPatchCount, gEmmcPatchInfo);
        return unmounted(UpdtBootMediaNext::Final, UPDT_ERR_SPACE);
    }
    UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, 40);
    if (TARNBootVerifyPatch() != 0) {
        TLIBC_LOG_ERR("failed to verify images");
        TARNBootRestorePatch(gEmmcPatchCount, gEmmcPatchInfo);
        return unmounted(UpdtBootMediaNext::Final, UPDT_ERR_BOOT_MEDIA);
    }
    UPDTSetProgress(UPDT_PHASE_BOOT_MEDIA, 50);
    UPDTForceUnmount(SZD_BOOT_MOUNT_POINT);
    UpdtBootMediaOutcome flash = UPDTFlashMethod();
    // A flash method that ends the run before writing would leave the new boot images beside
    // the old flash: they are put back here (a failed write reaches the rollback step instead).
    if (flash.next == UpdtBootMediaNext::Final && flash.result != UPDT_OK &&
        UPDTEmmcRestore() != 0) {
        TLIBC_LOG_ERR("fail to rollback flash (restore)");
    }
    return flash;
}

int UPDTEmmcRestore(void) {
    if (UPDTMountVolume(kEmmcBootDevice, SZD_BOOT_MOUNT_POINT, 0) != 0) {
        TLIBC_LOG_ERR("Fail to mount [%s]", kEmmcBootDevice);
        return -1;
    }
    int result = TARNBootRestorePatch(gEmmcPatchCount, gEmmcPatchInfo);
    UPDTForceUnmount(SZD_BOOT_MOUNT_POINT);
    return result;
}
