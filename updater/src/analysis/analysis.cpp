// Phase A: the package is read and checked before anything on the appliance is touched.
#include "analysis.h"

#include <cstring>

#include "disk_sys_device_path_get.h"
#include "mount_volume.h"
#include "run_settings.h"
#include "tarnsdk/error.h"
#include "update_message.h"

namespace {

// Shown to the user when the system partition cannot hold the unpacked system archive.
constexpr const char *kSysPartitionMessage =
    "System volume is insufficient to extract upgrade patch, please backup all files and restore "
    "to factory default.";

// In the network installation environment the package must also suit the system on the disk.
int check_disk_system(const UPDTPatchVersion &patch, int networkInstall) {
    char device[64];
    UPDTDiskSysDevicePathGet(device, sizeof(device));
    // The mount at SZ_TMP_ROOT is undone by UPDTAnalyze after this returns, whatever the outcome.
    if (UPDTMountRoot(device) != 0) {
        TLIBC_LOG_ERR("fail to mount root partition at %s", SZ_TMP_ROOT);
        return UPDT_ERR_MOUNT_ROOT;
    }
    UPDTSysVersion disk{};
    int code = 0;
    // The disk's version goes into a record separate from the running system's, checked with a
    // fourth argument of 1 rather than 0.
    if (UPDTGetSysVersion(SZ_TMP_ROOT, &disk, &code) != 0) {
        return UPDT_OK; // a disk without a readable system takes any package
    }
    if (UPDTCheckVersion(&disk, &patch, networkInstall, 1, &code) != 0) {
        return code;
    }
    return UPDT_OK;
}

// Steps run in this order and stop at the first failure: package version, system partition room,
// running version, model, package room, then the disk system on network installs.
int analyze(int networkInstall, UPDTPatchVersion *pPatch) {
    int code = 0;
    // The record starts zeroed, so fields not reached before an early failure read as 0.
    memset(pPatch, 0, sizeof(*pPatch));
    if (UPDTGetPatchVersion(gszUpdaterPath, pPatch, &code) != 0) {
        return code;
    }
    if (!UPDTCheckSysPartition(pPatch->extractsize)) {
        UPDTSetExtraMessage(kSysPartitionMessage);
        return UPDT_ERR_SPACE;
    }
    UPDTSysVersion running{};
    if (UPDTGetSysVersion("/", &running, &code) != 0 ||
        UPDTCheckVersion(&running, pPatch, networkInstall, 0, &code) != 0) {
        return code;
    }
    if (UPDTCheckModel(&running, pPatch, &code) != 0) {
        // The model check's own code is replaced by the mismatch code.
        return UPDT_ERR_MODEL_MISMATCH;
    }
    if (CheckPackageSize(pPatch->packageextractsize) != 0) {
        return UPDT_ERR_SPACE;
    }
    if (networkInstall && !gUbifsRoot) {
        return check_disk_system(*pPatch, networkInstall);
    }
    return UPDT_OK;
}

} // namespace

extern "C" int UPDTAnalyze(int networkInstall, UPDTPatchVersion *pPatch) {
    int result = analyze(networkInstall, pPatch);
    // Same condition as the disk check, so an unmount is attempted even when analyze returned
    // before mounting.
    if (networkInstall && !gUbifsRoot) {
        UPDTForceUnmount(SZ_TMP_ROOT);
    }
    return result;
}
