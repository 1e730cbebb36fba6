// Disk check mode: in the network installation environment, may the package found on a
// volume be installed over the system already on the disk?
#include "disk_sys_device_path_get.h"
#include "modes.h"
#include "mount_volume.h"
#include "run_settings.h"
#include "tarnsdk/error.h"
#include "version_check.h"

namespace {

constexpr int kExitFailure = 255;

bool mount_disk_root() {
    if (gUbifsRoot) {
        if (UPDTMountVolume("ubi0:rootfs", SZ_TMP_ROOT, 1) != 0) {
            TLIBC_LOG_ERR("Fail to mount ubifs root on [%s]", SZ_TMP_ROOT);
            return false;
        }
        return true;
    }
    char device[64];
    UPDTDiskSysDevicePathGet(device, sizeof(device));
    if (UPDTMountRoot(device) != 0) {
        TLIBC_LOG_ERR("fail to mount root partition at %s", SZ_TMP_ROOT);
        return false;
    }
    return true;
}

int check_package_against_disk() {
    UPDTSysVersion disk{};
    int code = 0;
    if (UPDTGetSysVersion(SZ_TMP_ROOT, &disk, &code) != 0) {
        return UPDT_OK; // nothing installed that the package could be refused by
    }
    UPDTPatchVersion patch{};
    if (UPDTGetPatchVersion(gszVolumePath, &patch, &code) != 0) {
        return code;
    }
    if (UPDTCheckVersion(&disk, &patch, 1, 1, &code) != 0) {
        return code;
    }
    return UPDT_OK;
}

} // namespace

int UPDTRunDiskCheckMode(void) {
    if (!gNetworkInstall) {
        TLIBC_LOG_ERR("Bad parameters: is network install: %d", gNetworkInstall);
        return kExitFailure;
    }
    if (!mount_disk_root()) {
        UPDTForceUnmount(SZ_TMP_ROOT);
        return UPDT_ERR_MOUNT_ROOT;
    }
    int result = check_package_against_disk();
    UPDTForceUnmount(SZ_TMP_ROOT);
    return result;
}
